// Where the APFS volume of a slice begins, found through the slice's
// container, which is built and attached to the device when it is not yet.
#pragma once

#include <cstdint>
#include <string>

namespace NORV {

class IDRDevice;

// An APFS volume as its own superblock describes it.
struct tagApfsVolumeStart {
    long long superblockOffsetBytes = 0;  // on the device
    unsigned char volumeUuid[16] = {};
    std::string volumeName;
};

// The volume of slice sliceIndex whose container lies at containerOffsetBytes:
// the one whose UUID is sliceUuid, else, since a slice read from a partition
// table carries the container's UUID, the container's first volume. False
// when there is no container or no volume.
bool FindApfsVolumeStart(IDRDevice* device, long long containerOffsetBytes, int sliceIndex,
                         const unsigned char* sliceUuid, tagApfsVolumeStart& found);

}  // namespace NORV
