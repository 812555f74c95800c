// How the recovery learns where a destination folder lies and where the
// scanned drive lies, so that nothing is written onto the drive being
// recovered. The machine's kernel and disk catalog answer by default; tests
// install their own destination describer.
#pragma once

#include "diskarb/StorageTracer.h"

namespace NORV {

class IDRFileHandle;

struct tagDestinationVolume {
    // Where writes into the folder land, as the kernel tells it.
    diskarb::StorageTrace storage;
    // The volume's identifiers and file-system code, when a listed disk holds it.
    bool described = false;
    unsigned char volumeId[16] = {};
    unsigned char mediaId[16] = {};
    unsigned char deviceId[16] = {};
    long long fileSystem = 0;
};

// False when nothing at all is known of the path's volume.
using DRDestinationDescriber = bool (*)(const char* path, tagDestinationVolume& out);

// Null restores the machine's describer.
void SetDestinationDescriber(DRDestinationDescriber describer);
bool DescribeDestination(const char* path, tagDestinationVolume& out);

// What reading bytes [startBytes, startBytes + lengthBytes) of an open device
// node (a disk, a partition or an image file) reads.
diskarb::StorageTrace TraceOpenDevice(int fd, unsigned long long startBytes, unsigned long long lengthBytes);

// What reading bytes [startBytes, startBytes + lengthBytes) of a device
// through its file handle reads (engine offsets, from which the handle takes
// its base offset); untraced when the handle has no open node.
diskarb::StorageTrace TraceHandleRange(IDRFileHandle* handle, unsigned long long startBytes,
                                       unsigned long long lengthBytes);

}  // namespace NORV
