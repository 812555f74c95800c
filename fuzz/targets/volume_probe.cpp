// The input as one volume: the FAT32, exFAT, NTFS and APFS probes, with the
// label's directory cluster or metadata record where the boot sector points.
#include "ByteSource.h"
#include "VolumeProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    diskarb::CMemoryByteSource volume{diskarb::ByteSpan(data, size)};
    diskarb::ProbeVolume(volume);
    return 0;
}
