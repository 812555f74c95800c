#include "FileSystem/CDRClusterVolume.h"

#include <algorithm>
#include <cstring>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/IDRInformation.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

CDRClusterVolume::CDRClusterVolume(int fileSystemType, IDRUnknown* device, IDRInformation* partition,
                                   unsigned long long startSector, unsigned long long endSector,
                                   unsigned long long bootSector)
    : CDRFileSystem(device, partition, startSector, endSector, bootSector), m_volumeType(fileSystemType)
{
}

unsigned long long CDRClusterVolume::GetRootCluser()
{
    return m_rootCluster;
}

unsigned long long CDRClusterVolume::GetCountCluser()
{
    return m_clusterCount;
}

unsigned long long CDRClusterVolume::GetFreeSpaceSize()
{
    return 0;
}

int CDRClusterVolume::GetSectorsPerCluser()
{
    return static_cast<int>(m_sectorsPerCluster);
}

int CDRClusterVolume::GetSerialID(void* buffer, int size)
{
    if (!m_serialId.empty()) return CDRFileSystem::GetSerialID(buffer, size);
    return CopyVolumeText(DeviceIdentifier(), buffer, size);
}

std::string CDRClusterVolume::DeviceIdentifier()
{
    IDRInformation* device = GetDeviceInfo();
    if (!device) return std::string();
    int length = 0;
    const char* text = device->ReadInfoByType(kDeviceInfoIdentifier, length);
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

int CDRClusterVolume::CopyVolumeText(const std::string& text, void* buffer, int size)
{
    if (!buffer || text.empty()) return -1;
    if (text.size() >= static_cast<size_t>(std::max(size, 0))) return static_cast<int>(text.size()) + 1;
    std::memcpy(buffer, text.data(), text.size());
    return 0;
}

bool CDRClusterVolume::CompareFileSystem(IDRFileSystem* other)
{
    return other && other->GetFileSystemType() == m_volumeType && CDRFileSystem::CompareFileSystem(other) &&
           other->GetRootCluser() == GetRootCluser() && other->GetBytesPerSector() == GetBytesPerSector() &&
           other->GetCountSector() == GetCountSector() && other->GetSectorsPerCluser() == GetSectorsPerCluser() &&
           other->GetSectorOfFirstCluser(4) == GetSectorOfFirstCluser(4);
}

IDRFileStream* CDRClusterVolume::GetStreamContinueSector(const tagSECTOR_OR_CLUSER_NODE* runs, long long count)
{
    if (!runs || count <= 0) return nullptr;
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    return handle ? CreateSectorStreamEx(handle.Get(), runs, count) : nullptr;
}

}  // namespace NORV
