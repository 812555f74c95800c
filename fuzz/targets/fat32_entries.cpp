// One block as FAT32 metadata: the boot sector's view, each 32-byte entry's
// view, the folder tests and the entry decoder over every index, then the
// allocation table where the boot sector puts it, held whole or paged.
#include <memory>

#include "Fat32BootView.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFat32AllocationTable.h"
#include "FileSystemCommon/CDRFat32DirEntryView.h"
#include "FileSystemCommon/CDRFat32Fdt.h"
#include "FuzzDevice.h"
#include "FuzzInput.h"

using namespace NORV;

namespace {

// Caps the table entries read at 16384.
constexpr unsigned long long kMaxEntriesRead = 1 << 14;

void DecodeFolder(std::vector<uint8_t>& block, unsigned long long clusterLimit, unsigned long long cluster, bool strict)
{
    const int length = static_cast<int>(block.size());
    CDRFat32Fdt fdt(block.data(), length, true, false);
    int kind = 0;
    // The cluster test and the folder test both run on the same block before any entry is decoded;
    // their results are thrown away.
    fdt.IsFat32DirCluser(clusterLimit, kind, cluster, strict);
    unsigned long long self = 0, parent = 0, size = 0;
    fdt.IsFat32Dir(kind, self, parent, size);
    for (int i = 0; i < length / 32;) {
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(0));
        const int used = fdt.GetFat32FDT(i, record.Get());
        // The index moves past the entries the decoder used, or by one on failure, so every index
        // is reached.
        i += used > 0 ? used : 1;
    }
}

void ReadTable(const CFat32BootView& bpb, std::vector<uint8_t> device, unsigned long long sizeHint, int pageBytes)
{
    tagFat32TableGeometry geometry;
    geometry.firstSector = bpb.ReservedSectors();
    geometry.sectors = bpb.SectorsPerFat();
    geometry.bytesPerSector = bpb.BytesPerSector();
    // This is four bytes for each total sector: 1000 sectors give 4000.
    geometry.standInBytes = 4ull * bpb.TotalSectors();
    auto handle = MakeFuzzDevice(std::move(device));
    eFat32TableLoad result = eFat32TableLoad::Ok;
    // A null table ends the read; result is set by Load but not looked at.
    Fat32TablePtr table = CDRFat32AllocationTable::Load(*handle, geometry, sizeHint, pageBytes, result);
    if (!table) return;
    // Two entries past the table's end are read, with a cap: a 4096-byte table gives 1026 entries.
    const unsigned long long entries = std::min(table->SizeBytes() / 4 + 2, kMaxEntriesRead);
    for (unsigned long long c = 0; c < entries; ++c) table->Entry(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    // The layout is: cluster limit, cluster, strict bit, size hint, page size, then the block.
    const unsigned long long clusterLimit = input.TakeU32();
    const unsigned long long cluster = input.TakeU32();
    const bool strict = (input.TakeByte() & 1) != 0;
    const unsigned long long sizeHint = input.TakeBelow(1 << 22);
    const int pageBytes = static_cast<int>(input.TakeBelow(1 << 16));
    std::vector<uint8_t> block = input.TakeRest();

    // Each view gets all bytes from its position to the block's end, not just one entry.
    for (size_t at = 0; at < block.size(); at += CDRFat32DirEntryView::kSize)
        CDRFat32DirEntryView::From(ByteSpan(block.data() + at, block.size() - at));
    DecodeFolder(block, clusterLimit, cluster, strict);
    CFat32BootView::Check(ByteSpan(block));
    // The parameter block is cut from the boot sector at its fixed offset, and both checks run on
    // that slice.
    const ByteSpan parameters = ByteSpan(block).Sub(CFat32BootView::kBlockOffset, CFat32BootView::kBlockBytes);
    CFat32BootView::CheckVolume(parameters);
    // block is passed by value, so ReadTable's device gets its own copy.
    if (auto bpb = CFat32BootView::FromBlock(parameters)) ReadTable(*bpb, block, sizeHint, pageBytes);
    return 0;
}
