/*
 * Finds the APFS volume a slice refers to and reads its superblock. It first gets the container at
 * the given device offset, building and attaching one when the device has none yet. It then picks
 * a volume superblock offset, by UUID when one is given, else the first volume listed. It reads
 * that block through the container and fills the result from the parsed volume superblock.
 */
#include "APFS/ApfsVolumeStart.h"

#include <cstring>
#include <vector>

#include "APFS/CDRApfsContainer.h"
#include "APFS/CDRApfsVolumeSuperblockView.h"
#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"

namespace NORV {

namespace {

CDRRefPtr<CDRApfsContainer> ContainerAt(IDRDevice* device, long long offsetBytes)
{
    // The container is looked up first; a nonzero return from InitApfsContainer means none could
    // be built, and only then is the lookup repeated.
    CDRRefPtr<IDRApfsContainer> container = CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainer(device, offsetBytes));
    if (!container) {
        if (InitApfsContainer(device, static_cast<uint64_t>(offsetBytes)) != 0) return nullptr;
        container = CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainer(device, offsetBytes));
    }
    // dynamic_cast yields null when the container is some other implementation, and callers treat
    // that as no container.
    return CDRRefPtr<CDRApfsContainer>::Share(dynamic_cast<CDRApfsContainer*>(container.Get()));
}

// The superblock offset of the volume with that UUID, else of the first volume listed.
long long VolumeOffset(CDRApfsContainer& container, int sliceIndex, const unsigned char* sliceUuid)
{
    if (sliceUuid) {
        const int64_t byUuid = container.GetFSOffsetFromUUID(sliceIndex, reinterpret_cast<const char*>(sliceUuid));
        // A zero or negative result means the UUID matched nothing, so the first listed volume is
        // used instead.
        if (byUuid >= 1) return byUuid;
    }
    // Slots are scanned in order, and the first non-empty slot's first volume wins; -1 when every
    // slot is empty.
    for (int i = 0; i < kApfsMaxVolumes; ++i) {
        const std::vector<apfs_uuid_fs>& volumes = container.GetVolumes(i);
        if (!volumes.empty()) return static_cast<long long>(volumes.front().superblockOffsetBytes);
    }
    return -1;
}

}  // namespace

bool FindApfsVolumeStart(IDRDevice* device, long long containerOffsetBytes, int sliceIndex,
                         const unsigned char* sliceUuid, tagApfsVolumeStart& found)
{
    if (!device || containerOffsetBytes < 0) return false;
    CDRRefPtr<CDRApfsContainer> container = ContainerAt(device, containerOffsetBytes);
    if (!container) return false;
    const long long offset = VolumeOffset(*container, sliceIndex, sliceUuid);
    const long long blockBytes = container->GetBlockSize();
    const uint64_t start = container->GetFsStartOffset();
    // The offset must lie at or past the container's start, or the unsigned subtraction below
    // would wrap. For example, offset 0x209000 with start 0x200000 and 4096-byte blocks gives
    // block 9.
    if (offset < 1 || blockBytes <= 0 || static_cast<uint64_t>(offset) < start) return false;
    std::vector<uint8_t> block(static_cast<size_t>(blockBytes), 0);
    const int got = container->ReadBlock(static_cast<int64_t>((static_cast<uint64_t>(offset) - start) / blockBytes),
                                         block.data(), static_cast<int>(blockBytes));
    if (got <= 0) return false;
    const std::optional<CDRApfsVolumeSuperblockView> volume =
        CDRApfsVolumeSuperblockView::From(ByteSpan(block.data(), static_cast<size_t>(got)));
    if (!volume) return false;
    found.superblockOffsetBytes = offset;
    std::memcpy(found.volumeUuid, volume->Uuid().data, sizeof(found.volumeUuid));
    found.volumeName = volume->VolumeName();
    return true;
}

}  // namespace NORV
