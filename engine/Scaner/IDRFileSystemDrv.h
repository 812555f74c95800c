// A file-system driver: the fast scan of one volume or one range of a device.
// It walks the volume's metadata into file records of the data manager and
// stands for the volume while the carving phase groups carved file-system
// structures into lost volumes. Drivers are made through the driver registry
// (Scaner/IDRFileSystemDrvMgr.h) and handed around as this interface; the
// reference count is reached through "IDRReferenceInterface" (CDRRefPtr finds
// it on its own).
#pragma once

#include <cstdint>

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileInfo;
class IDRFileNode;
class IDRFileNodeList;
class IDRFileStream;
class IDRFileSystem;
class IDRShareMemory;

// Mode bits of a driver. The lost-volume tests hand their category's bits
// (GetFileSystemDrvMode) to the drivers they build; the scan orchestrator
// sets the two named here.
enum eFileSystemDrvMode : int {
    kFileSystemDrvModeNone = 0,
    kFileSystemDrvModeListed = 0x2,    // a volume the device lists, fast-scanned
    kFileSystemDrvModeFromBoot = 0x4,  // a volume found from a carved boot sector
};

// The lost-volume test category of a driver or node group.
enum TEST_FILE_SYSTEM_DRV_INDEX : int {
    TEST_FILE_SYSTEM_DRV_INDEX_Letter = 0,
    TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition = 1,
    TEST_FILE_SYSTEM_DRV_INDEX_Boot = 2,
    TEST_FILE_SYSTEM_DRV_INDEX_LetterParaSuccess = 3,
    TEST_FILE_SYSTEM_DRV_INDEX_LetterDefault = 4,
    TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionParaSuccess = 5,
    TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionDefault = 6,
    TEST_FILE_SYSTEM_DRV_INDEX_BootParaSuccess = 7,
    TEST_FILE_SYSTEM_DRV_INDEX_BootDefault = 8,
    TEST_FILE_SYSTEM_DRV_INDEX_LetterEnd = 9,
    TEST_FILE_SYSTEM_DRV_INDEX_NomalPartitionEnd = 10,
    TEST_FILE_SYSTEM_DRV_INDEX_BootEnd = 11,
    TEST_FILE_SYSTEM_DRV_INDEX_UnknownNoDefault = 12,
    TEST_FILE_SYSTEM_DRV_INDEX_UnknownDefault = 13,
};
inline constexpr int kTestFileSystemDrvIndexCount = 14;

// How ReadBuffer reaches the device.
enum ENUM_FS_DRV_READ_WAY : int {
    FS_DRV_READ_WAY_DIRECT = 0,
};

// A file record made by a node group from its directory nodes, handed to the
// driver that adopts the group. Indexes are the driver's own numbers (first
// cluster, MFT record, inode); all ones when unknown.
struct FILE_NODE_INFO {
    IDRFileInfo* record = nullptr;  // one reference
    uint64_t index = ~uint64_t(0);
    uint64_t parentIndex = ~uint64_t(0);
};

class IDRFileSystemDrv : public IDRUnknown {
public:
    // "IDRReferenceInterface", "IDRUnknownInterface", "IDRFileSystemDrvInterface".
    void* GetInterface(const char* name) override = 0;
    // The built-in drivers know no named parameter: both answer 0.
    int WriteParameter(const char* name, const void* data, int size) override = 0;
    void* ReadParameter(const char* name, int* size) override = 0;
    // The driver's file system, one reference added; null.
    virtual IDRFileSystem* GetFileSystem() = 0;
    // Whether a carved structure node belongs to this volume.
    virtual bool IsFileNodeMine(IDRFileNode* node) = 0;
    // Whether a file system describes this same volume.
    virtual bool IsSameFileSystem(IDRFileSystem* fileSystem) = 0;
    // Structure nodes still unassigned, one reference; null.
    virtual IDRFileNodeList* GetAllLeftFileNodes() = 0;
    virtual int GetScanBitmap(void* bitmap, int size, bool& complete) = 0;
    virtual int SetScanBitmap(void* bitmap, int size, bool complete) = 0;
    // The fast scan: walks the volume's metadata; 0, or -1 when it cannot run.
    virtual int StartScan() = 0;
    // Builds the folder tree of the records found, and ends that build.
    virtual int Rebuild() = 0;
    virtual int EndRebuild() = 0;
    // Data-manager id of the volume root record; -1 until it is filed.
    virtual long long GetFileSystemIndex() = 0;
    virtual void SetFileSystemIndex(long long index) = 0;
    // Per metadata unit (cluster, record, inode): its data-manager id, its scan
    // state, and the highest unit scanned.
    virtual unsigned long long GetDataId(unsigned long long unit) = 0;
    virtual int SetDataId(unsigned long long unit, unsigned long long id) = 0;
    virtual int GetScanStat(unsigned long long unit) = 0;
    virtual int SetScanStat(unsigned long long unit, int stat) = 0;
    virtual unsigned long long GetMaxScanIndex() = 0;
    virtual int SetMaxScanIndex(unsigned long long unit) = 0;
    // Attaches a carved structure node; what became of it (driver-specific,
    // -1 when the node is refused).
    virtual int InsertParserNode(IDRFileNode* node) = 0;
    // The attached nodes, borrowed; null at either end.
    virtual IDRFileNode* GetNextParserNode(IDRFileNode* node) = 0;
    virtual IDRFileNode* GetPreParserNode(IDRFileNode* node) = 0;
    virtual IDRFileNode* GetFirstParserNode(IDRFileNode* node) = 0;
    virtual IDRFileNode* GetLastParserNode(IDRFileNode* node) = 0;
    virtual void RemoveParserNode(IDRFileNode* node) = 0;
    // Driver-specific extra data.
    virtual int SetOtherInfo(int kind, void* data, int size) = 0;
    virtual int GetOtherInfo(int kind, void*& data, int& size) = 0;
    // Read stream of a node's data, one reference; null.
    virtual IDRFileStream* GetFileNodeStream(IDRFileNode* node) = 0;
    // A read window through the driver, one reference; null.
    virtual IDRShareMemory* ReadBuffer(unsigned long long offset, int length, ENUM_FS_DRV_READ_WAY way) = 0;
    // Device byte range of the volume, end exclusive; 0, or -1 when unknown
    // (both then 0).
    virtual int GetStartEnd(unsigned long long& start, unsigned long long& end) = 0;
    virtual int GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end) = 0;
    virtual eFileSystemDrvMode GetFileSystemMode() = 0;
    virtual void SetFileSystemMode(eFileSystemDrvMode mode) = 0;
    // The record (type 9) that stands for the volume's root, one reference
    // added; filed in the data manager on first request; null.
    virtual IDRFileInfo* GetFileSystemFileInfo() = 0;
    // Replaces that record (null is ignored).
    virtual void SetFileSystemFileInfo(IDRFileInfo* record) = 0;
    virtual TEST_FILE_SYSTEM_DRV_INDEX GetTestFileSystemTypeIndex() = 0;
    virtual void SetTestFileSystemTypeIndex(TEST_FILE_SYSTEM_DRV_INDEX index) = 0;
    // Whether the driver can be used, and whether the volume's metadata is complete.
    virtual bool IsReady() = 0;
    virtual bool IsComplete() = 0;
    // Takes over `count` records built from carved nodes; null entries are skipped.
    virtual void InsertListFileInfo(FILE_NODE_INFO** entries, int count) = 0;

protected:
    ~IDRFileSystemDrv() override = default;
};

}  // namespace NORV
