// How the recovery learns which volume a destination folder lies on. The
// machine's disk catalog answers by default; tests install their own.
#pragma once

namespace NORV {

struct tagDestinationVolume {
    unsigned char volumeId[16] = {};
    unsigned char mediaId[16] = {};
    unsigned char deviceId[16] = {};
    long long fileSystem = 0;
};

// False when the path lies on no volume of a listed disk.
using DRDestinationDescriber = bool (*)(const char* path, tagDestinationVolume& out);

// Null restores the machine's describer.
void SetDestinationDescriber(DRDestinationDescriber describer);
bool DescribeDestination(const char* path, tagDestinationVolume& out);

}  // namespace NORV
