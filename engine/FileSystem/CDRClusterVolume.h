// What FAT32 and exFAT volumes answer alike: a heap of clusters numbered
// from 2 with its geometry fields, the device's serial text, and whether
// another file system is this volume found again.
#pragma once

#include <cstdint>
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

protected:
    // fileSystemType: the type another volume must have to be this one.
    CDRClusterVolume(int fileSystemType, IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                     unsigned long long endSector, unsigned long long bootSector);

    unsigned long long m_clusterCount = 0;
    uint32_t m_rootCluster = 0;
    uint32_t m_sectorsPerCluster = 32;
    uint16_t m_sectorsPerTrack = 63;
    uint16_t m_heads = 255;

private:
    const int m_volumeType;
};

}  // namespace NORV
