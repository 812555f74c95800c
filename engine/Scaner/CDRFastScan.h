// The base of every file-system driver. It gives each driver operation a
// neutral default (nothing found, nothing attached) and the tools the
// drivers share: the found-file progress on the scan task and the volume root
// record with its volume-description block.
//
// A driver derives from CDRFastScan, overrides what its volume needs and must
// implement the eleven operations left pure here (EndRebuild,
// Get/SetFileSystemIndex, GetFileNodeStream, ReadBuffer, GetStartEnd,
// GetPhysicalMaxMin, Get/SetFileSystemMode, Get/SetFileSystemFileInfo); the
// fast scan of one volume derives from CDRVolumeFastScan, which answers six
// of them. Its create function is
// MakeFileSystemDrv<CDRMyFastScan>; see Scaner/IDRFileSystemDrvMgr.h for how
// it is registered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "Scaner/CDRBaseScan.h"
#include "Scaner/IDRFileSystemDrv.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

class CDRFastScan : public CDRBaseScan, public IDRFileSystemDrv {
public:
    // Everything null, test category 0.
    CDRFastScan();
    // Takes the base's references. The test category is 1 (a normal
    // partition) when the file system's partition record names a disk number
    // of 1024 or more, else 0.
    CDRFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task);
    ~CDRFastScan() override;

    // Drivers answer to their own interface name only and know no named
    // parameters.
    void* GetInterface(const char* name) override;
    int WriteParameter(const char* name, const void* data, int size) override;
    void* ReadParameter(const char* name, int* size) override;

    IDRFileSystem* GetFileSystem() override;
    bool IsFileNodeMine(IDRFileNode* node) override;
    bool IsSameFileSystem(IDRFileSystem* fileSystem) override;
    IDRFileNodeList* GetAllLeftFileNodes() override;
    int GetScanBitmap(void* bitmap, int size, bool& complete) override;
    int SetScanBitmap(void* bitmap, int size, bool complete) override;
    int StartScan() override;
    int Rebuild() override;
    unsigned long long GetDataId(unsigned long long unit) override;
    int SetDataId(unsigned long long unit, unsigned long long id) override;
    int GetScanStat(unsigned long long unit) override;
    int SetScanStat(unsigned long long unit, int stat) override;
    unsigned long long GetMaxScanIndex() override;
    int SetMaxScanIndex(unsigned long long unit) override;
    int InsertParserNode(IDRFileNode* node) override;
    IDRFileNode* GetNextParserNode(IDRFileNode* node) override;
    IDRFileNode* GetPreParserNode(IDRFileNode* node) override;
    IDRFileNode* GetFirstParserNode(IDRFileNode* node) override;
    IDRFileNode* GetLastParserNode(IDRFileNode* node) override;
    void RemoveParserNode(IDRFileNode* node) override;
    int SetOtherInfo(int kind, void* data, int size) override;
    int GetOtherInfo(int kind, void*& data, int& size) override;
    TEST_FILE_SYSTEM_DRV_INDEX GetTestFileSystemTypeIndex() override;
    void SetTestFileSystemTypeIndex(TEST_FILE_SYSTEM_DRV_INDEX index) override;
    bool IsReady() override;
    bool IsComplete() override;
    void InsertListFileInfo(FILE_NODE_INFO** entries, int count) override;

    // Structure nodes a driver keeps for later; none in the base.
    virtual int AddFileNode(IDRFileNode* node);
    virtual int DelFileNode(IDRFileNode* node);

    // The volume-description block of a volume root record, little-endian:
    //   0   8  file-system type code
    //   8   8  boot sector (first device sector of the volume)
    //   16  2  image length less 4
    //   18  2  image position in the boot sector
    //   20  n  the image (4 to 1003 bytes: custom data holds at most 1023)
    // Empty when the image length is out of that range.
    static std::vector<uint8_t> MakeVolumeDescription(unsigned long long type, unsigned long long bootSector,
                                                      uint16_t imagePosition, ondisk::ByteSpan image);

protected:
    // Whether other is the same cluster volume as own (same type, sector and
    // cluster size, same first data sector) and reaches at least as far.
    static bool IsSameClusterVolume(IDRFileSystem& own, IDRFileSystem* other);

    // Progress of one file found by a fast scan: the task's status text
    // becomes its name, result 0 (files) rises by one and result 1 (bytes) by
    // its size when the size is below the largest file size.
    void ReportFoundFile(IDRFileInfo& record);

    // A new volume root record (type 9, position type 0 at the file system's
    // start sector) named after the volume: its volume name, else its serial
    // text, else `fallbackName`. Not yet filed; null when it cannot be made.
    CDRRefPtr<IDRFileInfo> MakeVolumeRecord(const char* fallbackName, unsigned long long sizeBytes,
                                            const std::vector<uint8_t>& description);
    // Files a volume root record: at the top level when the data manager is
    // empty, else under item 0 (the scan's first record). The new id is also
    // the record's id; -1 when it cannot be filed.
    long long InsertVolumeRecord(IDRFileInfo& record);

    // The volume's name as the file system gives it: its volume name, else
    // its serial text; empty when it has neither.
    std::string GetVolumeLabel();

private:
    TEST_FILE_SYSTEM_DRV_INDEX m_testIndex = TEST_FILE_SYSTEM_DRV_INDEX_Letter;
    // Largest file size, asked once: the device does not change size mid-scan.
    unsigned long long m_maxFileSize = 0;
    bool m_maxFileSizeKnown = false;
};

// The create function of a driver class: a new Driver over the three objects,
// handed out as its IDRFileSystemDrv part with one reference; null with the
// exception recorded (at `where`, the caller's source line) on failure.
template <class Driver>
IDRFileSystemDrv* MakeFileSystemDrv(TarskBased::SourcePlace where, IDRFileSystem* fileSystem,
                                    IDRDataManager* dataManager, IDRTaskCtrl* task) noexcept
{
    return TarskBased::Guarded(where, static_cast<IDRFileSystemDrv*>(nullptr),
                               [&]() -> IDRFileSystemDrv* { return new Driver(fileSystem, dataManager, task); });
}

}  // namespace NORV
