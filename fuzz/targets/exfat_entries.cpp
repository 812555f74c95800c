// One block as exFAT metadata: the boot sector's view, each 32-byte entry's
// view, the folder tests and the entry-set decoder over every index; where
// the block is a boot sector, the FAT it places (held whole or through a
// stream) and a free map from the block as the allocation bitmap.
#include "ExfatBootView.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRExfatClusterMap.h"
#include "FileSystemCommon/CDRExFatFdt.h"
#include "FileSystemCommon/CDRExfatEntryView.h"
#include "FileSystemCommon/CDRExfatFatTable.h"
#include "FuzzDevice.h"
#include "FuzzInput.h"

using namespace NORV;

namespace {

constexpr uint64_t kMaxEntriesRead = 1 << 14;

void DecodeFolder(std::vector<uint8_t> block, int previousType)
{
    CDRExFatFdt fdt(block.data(), static_cast<int>(block.size()), false, false);
    int valid = 0;
    unsigned long long highestCluster = 0;
    fdt.IsExFatDir(valid, previousType, highestCluster);
    fdt.IsExFatDirCluser(valid, 0, previousType);
    for (size_t i = 0; i < block.size() / 32;) {
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(0));
        const int walked = fdt.GetExFatFDT(static_cast<int>(i), record.Get());
        i += walked > 0 ? static_cast<size_t>(walked) : 1;
    }
}

void ReadFat(const CExfatBootView& boot, const std::vector<uint8_t>& block, long long limit, int cache)
{
    auto device = MakeFuzzDevice(block);
    CDRExfatFatTable fat;
    fat.Load(device.Get(), boot.FatOffsetSectors(), boot.FatLengthSectors(), 1 << boot.SectorShift(),
             boot.ClusterCount(), limit, cache);
    uint32_t value = 0;
    const uint64_t entries = std::min<uint64_t>(fat.EntryCount() + 2, kMaxEntriesRead);
    for (uint64_t c = 0; c < entries; ++c) fat.Entry(c, value);
    CDRExfatClusterMap map;
    if (!map.FromAllocationBitmap(block, boot.ClusterCount())) return;
    uint8_t bits = 0;
    for (uint64_t i = 0; i < std::min<uint64_t>(map.ByteCount() + 1, kMaxEntriesRead); ++i) map.ReadByte(i, bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const int previousType = input.TakeByte();
    const long long limit = static_cast<long long>(input.TakeBelow(1 << 22));
    const int cache = static_cast<int>(input.TakeBelow(1 << 16));
    std::vector<uint8_t> block = input.TakeRest();

    for (size_t at = 0; at < block.size(); at += 32)
        CDRExfatEntryView::From(ByteSpan(block.data() + at, block.size() - at));
    CExfatBootView::Check(ByteSpan(block));
    if (auto boot = CExfatBootView::FromVolume(ByteSpan(block))) ReadFat(*boot, block, limit, cache);
    DecodeFolder(std::move(block), previousType);
    return 0;
}
