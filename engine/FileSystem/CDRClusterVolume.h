// What FAT32 and exFAT volumes answer alike: a heap of clusters numbered
// from 2 with its geometry fields, the device's serial text, and whether
// another file system is this volume found again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FileSystem/CDRFileSystem.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRClusterVolume : public CDRFileSystem {
public:
    unsigned long long GetRootCluser() override;
    unsigned long long GetCountCluser() override;
    // Free space is not counted ahead: the carver asks for it by ranges.
    unsigned long long GetFreeSpaceSize() override;
    int GetSectorsPerCluser() override;
    // The base's serial text, else the device's identifier text.
    int GetSerialID(void* buffer, int size) override;
    // The same type, start and boot sectors, root cluster and geometry.
    bool CompareFileSystem(IDRFileSystem* other) override;
    // Looks at the clusters from the stream's first to its last.
    bool IsDataReused(IDRFileInfo* record, IDRFileStream* stream) override;

protected:
    // fileSystemType: the type another volume must have to be this one.
    CDRClusterVolume(int fileSystemType, IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                     unsigned long long endSector, unsigned long long bootSector);

    // The cluster of the heap holding a device sector, or nullopt.
    virtual std::optional<unsigned long long> HeapClusterOfSector(unsigned long long sector) const = 0;
    // Whether any cluster from `first` to `last`, both included, is in use
    // by the volume's allocation map now; nullopt when no map tells.
    virtual std::optional<bool> AnyInUseNow(unsigned long long first, unsigned long long last) = 0;

    unsigned long long m_clusterCount = 0;
    uint32_t m_rootCluster = 0;
    uint32_t m_sectorsPerCluster = 32;
    uint16_t m_sectorsPerTrack = 63;
    uint16_t m_heads = 255;

private:
    const int m_volumeType;
};

}  // namespace NORV
