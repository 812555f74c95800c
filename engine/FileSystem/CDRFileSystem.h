// The base of every file system and, used unchanged, the raw file system: a
// range of a device without a recognised structure, in which every sector is
// a cluster and every cluster is free.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRInformation;
class IDRFileHandle;

class CDRFileSystem : public IDRFileSystem, public CDRReference {
public:
    // Copies what it needs of `partition` (may be null) into its own store.
    CDRFileSystem(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                  unsigned long long endSector, unsigned long long bootSector);
    ~CDRFileSystem() override;

    void* GetInterface(const char* name) override;
    IDRInformation* GetPartitionInfo() override;
    unsigned long long GetCluserFromSector(unsigned long long sector) override;
    bool IsCluserFree(unsigned long long cluster) override;
    unsigned long long GetNextCluserFree(unsigned long long cluster) override;
    unsigned long long GetNextCluser(unsigned long long cluster) override;
    unsigned long long GetSectorOfFirstCluser(unsigned long long cluster) override;
    long long GetFreeClusers(unsigned long long from, unsigned long long to, unsigned long long* clusters,
                             int capacity) override;
    int GetBootSector(void* boot, void* backup, bool origin, void* extra) override;
    void SetBpb(void* bpb, int length) override;
    void GetBpb(void* bpb, int length) override;
    IDRFileStream* GetStream(IDRFileInfo* record, int& stream) override;
    bool IsCluserBad(unsigned long long cluster) override;
    bool IsSectorBad(unsigned long long sector) override;
    int GetFileSystemType() override;
    void SetFileSystemType(eFileSystemType type) override;
    unsigned long long GetRootCluser() override;
    unsigned long long GetCountCluser() override;
    unsigned long long GetCountSector() override;
    unsigned long long GetFreeSpaceSize() override;
    unsigned long long GetBootSector() override;
    unsigned long long GetStartSector() override;
    int GetBytesPerSector() override;
    int GetSectorsPerCluser() override;
    int GetSerialID(void* buffer, int size) override;
    int GetVolumName(void* buffer, int size) override;
    unsigned long long GetBackupBootSector() override;
    unsigned long long GetOriginBootSector() override;
    int InitBuffer(int mode) override;
    void ClearBuffer() override;
    IDRShareMemory* GetShareMemory(unsigned long long offset, int length, int type) override;
    long long GetOffsetEnd(unsigned long long offset, long long length, int mode) override;
    long long GetDistance(unsigned long long from, unsigned long long to, int mode) override;
    IDRUnknown* GetDevice() override;
    void InitRawFileTypeIndex(IDRUnknown* manager) override;
    long long GetRawFileTypeIndex(unsigned long long type) override;
    long long InitBitMapBuffer(int mode, int flag) override;
    void ClearBitMapBuffer() override;
    void SetCustomData(int kind, void* data) override;
    void* GetCustomData(int kind) override;
    bool IsRawFreeSpace() override;
    void SetRawFreeSpace(bool raw) override;
    bool IsFileSystemBad() override;
    // A range without structure holds no live file: never.
    bool IsDataReused(IDRFileInfo* record, IDRFileStream* stream) override;

    // Same start and boot sectors; subclasses also compare their type and geometry.
    virtual bool CompareFileSystem(IDRFileSystem* other);
    virtual int IsFileMine(void* data);
    // Fills the partition store from the device's store and the geometry;
    // subclass constructors call it when they were given no partition information.
    virtual void InitPartitionInfo();
    // The free space the partition record shows; nullopt when the volume cannot tell.
    virtual std::optional<unsigned long long> KnownFreeSpaceBytes() { return GetFreeSpaceSize(); }

    // A run-list stream over the runs through the device's file handle; null without runs or handle.
    IDRFileStream* GetStreamContinueSector(const tagSECTOR_OR_CLUSER_NODE* runs, long long count);

protected:
    // What the partition store takes where the device reports no usable value.
    struct tagPartitionDefaults {
        std::string volumeName;  // left out when empty
        long long bytesPerSector;
        long long heads;
        long long sectorsPerTrack;
        unsigned long long sectors;  // the length when the range's size in bytes is not positive
    };

    // An integer of a store, or -1 when it holds none.
    static long long ReadInteger(IDRInformation& store, int id);
    // A text of a store, empty when it holds none.
    static std::string ReadText(IDRInformation& store, int id);
    // Fills the partition store from the device's store, the geometry and
    // `defaults`; nothing without a device store.
    void AddPartitionInfo(const tagPartitionDefaults& defaults);
    // `other` is this volume found again: of `type`, with the same start and
    // boot sectors, root cluster and geometry, and cluster `probe` at the same sector.
    bool IsSameVolume(IDRFileSystem* other, int type, unsigned long long probe);
    // The device's identifier text, empty when it names none.
    std::string DeviceIdentifier();
    // A record of a deleted file the volume's records named (not carved).
    static bool IsDeletedFileRecord(IDRFileInfo* record);
    // The answers of a volume's own text getters: -1 for no buffer or no
    // text, the size needed when the buffer is too small, else 0 (no terminator).
    static int CopyVolumeText(const std::string& text, void* buffer, int size);

    // The device's file handle with a reference for the caller, or null.
    CDRRefPtr<IDRFileHandle> GetFileHandle() const;
    // The device's length in bytes; 0 when unknown.
    unsigned long long DeviceBytes() const;
    // The device's information store (borrowed), or null.
    IDRInformation* GetDeviceInfo();
    void SetFileSystemBad(bool bad) { m_bad = bad; }
    // `length` bytes at `offset` read from the device into a new window of
    // that kind and cluster size; an offset inside a sector is read from the
    // sector's start. Null when the window cannot be made or read.
    IDRShareMemory* ReadPlainWindow(unsigned long long offset, int length, int kind, int sectorsPerCluster);
    // A window of kind 1 for `length` bytes from `offset` with room for
    // `count` clusters: the first of the free clusters `listFree` gives by
    // first sector, read one after the other. Null when none are listed or
    // they cannot be read.
    IDRShareMemory* ReadFreeClusterWindow(unsigned long long offset, int length, unsigned long long count,
                                          int sectorsPerCluster,
                                          const std::function<long long(std::vector<unsigned long long>&)>& listFree);

    std::unique_ptr<CDRInformation> m_partitionInfo;
    CDRRefPtr<IDRUnknown> m_device;
    unsigned long long m_startSector;
    unsigned long long m_endSector;
    unsigned long long m_bootSector;
    unsigned long long m_backupBootSector = ~0ull;
    int m_fileSystemType = kFileSystemUnknown;
    int m_bytesPerSector = 512;
    CDRRefPtr<IDRUnknown> m_dataManager;
    std::string m_serialId;
    std::string m_volumeName;
    bool m_rawFreeSpace = true;
    bool m_bad = false;

private:
    void CopyPartitionInfo(IDRInformation& partition);
};

}  // namespace NORV
