// The input as a whole NTFS volume: the boot sector's geometry, the free map,
// the label, the read buffer and a window at an offset taken from the input,
// and the data runs of the first records of the $MFT, attribute lists
// followed.
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "FuzzDevice.h"
#include "FuzzInput.h"
#include "VolumeReads.h"

using namespace NORV;

namespace {

constexpr unsigned long long kRecordsRead = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const unsigned long long cluster = input.TakeU64();
    const unsigned long long offset = input.TakeU64();
    std::vector<uint8_t> volume = input.TakeRest();
    const unsigned long long sectors = volume.size() / 512;
    CDRRefPtr<CDRFileSystemNtfs> fs =
        CDRRefPtr<CDRFileSystemNtfs>::Adopt(dynamic_cast<CDRFileSystemNtfs*>(CreateFileSystemNtfs(
            kFileSystemNtfs, MakeFuzzVolume(std::move(volume)).Get(), nullptr, 0, sectors, 0, nullptr, 0)));
    if (!fs) return 0;
    fs->IsCluserFree(cluster);
    fs->GetFreeSpaceSize();
    char name[256];
    fs->GetVolumName(name, sizeof(name));
    fs->InitBuffer(1 << 20);
    ReadShareMemory(fs->GetShareMemory(offset, 4096, 1));
    for (unsigned long long n = 0; n < kRecordsRead; ++n) {
        std::vector<tagNTFS_RUN> runs;
        unsigned long long dataSize = 0;
        fs->GetAttributeRuns(fs->GetMftRecord(true, n), kNtfsData, runs, dataSize);
    }
    return 0;
}
