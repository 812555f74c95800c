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

bool CDRClusterVolume::IsDataReused(IDRFileInfo* record, IDRFileStream* stream)
{
    if (!stream || !IsDeletedFileRecord(record)) return false;
    // A deleted file's chain is gone: its stream runs from its first cluster
    // over one stretch, passing over the clusters in use. A cluster in use
    // anywhere in that stretch was either read as the file's or passed over.
    const long long size = stream->GetSize();
    if (size <= 0) return false;
    const long long firstSector = stream->GetSector(0);
    const long long lastSector = stream->GetSector(size - 1);
    if (firstSector < 0 || lastSector < firstSector) return false;
    const std::optional<unsigned long long> first = HeapClusterOfSector(static_cast<unsigned long long>(firstSector));
    const std::optional<unsigned long long> last = HeapClusterOfSector(static_cast<unsigned long long>(lastSector));
    if (!first || !last) return false;
    return AnyInUseNow(*first, *last).value_or(false);
}

}  // namespace NORV
