#include "FileSystem/CDRClusterVolume.h"

namespace NORV {

CDRClusterVolume::CDRClusterVolume(int fileSystemType, IDRUnknown* device, IDRInformation* partition,
                                   unsigned long long startSector, unsigned long long endSector,
                                   unsigned long long bootSector)
    : CDRFileSystem(device, partition, startSector, endSector, bootSector), m_volumeType(fileSystemType)
{
}

unsigned long long CDRClusterVolume::GetRootCluser() { return m_rootCluster; }

unsigned long long CDRClusterVolume::GetCountCluser() { return m_clusterCount; }

unsigned long long CDRClusterVolume::GetFreeSpaceSize() { return 0; }

int CDRClusterVolume::GetSectorsPerCluser() { return static_cast<int>(m_sectorsPerCluster); }

int CDRClusterVolume::GetSerialID(void* buffer, int size)
{
    if (!m_serialId.empty()) return CDRFileSystem::GetSerialID(buffer, size);
    return CopyVolumeText(DeviceIdentifier(), buffer, size);
}

bool CDRClusterVolume::CompareFileSystem(IDRFileSystem* other) { return IsSameVolume(other, m_volumeType, 4); }

}  // namespace NORV
