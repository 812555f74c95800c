// The input as a whole FAT32 volume: every folder walked as the fast scan
// does, each record's data read, then the free space (FSInfo or the FAT
// counted), the free-space map and the windows a scan asks for at offsets
// taken from the input.
#include "Fat32VolumeWalk.h"
#include "FuzzDevice.h"
#include "FuzzInput.h"
#include "VolumeReads.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const unsigned long long offset = input.TakeU64();
    const long long length = static_cast<long long>(input.TakeU64());
    const int windowBytes = static_cast<int>(input.TakeBelow(1 << 20));
    const int mode = input.TakeByte() & 1;
    std::vector<uint8_t> volume = input.TakeRest();
    const unsigned long long sectors = volume.size() / 512;
    std::vector<uint8_t> boot(volume.begin(), volume.begin() + std::min<size_t>(volume.size(), 512));
    auto device = MakeFuzzVolume(std::move(volume));
    CDRRefPtr<CDRFileSystemFat32> fs =
        CDRRefPtr<CDRFileSystemFat32>::Adopt(dynamic_cast<CDRFileSystemFat32*>(CreateFileSystemFat32(
            kFileSystemFat32, device.Get(), nullptr, 0, sectors, 0, boot.data(), static_cast<int>(boot.size()))));
    if (!fs) return 0;
    for (const auto& [path, found] : WalkFat32Volume(*fs, 200)) {
        int selector = -1;
        ReadStreamBounded(fs->GetStream(found.record.Get(), selector));
    }
    fs->GetFreeSpaceSize();
    fs->InitBitMapBuffer(1 << 30, 1 << 20);
    fs->GetOffsetEnd(offset, length, mode);
    fs->GetDistance(offset, offset + static_cast<unsigned long long>(length), mode);
    ReadShareMemory(fs->GetShareMemory(offset, windowBytes, 1));
    return 0;
}
