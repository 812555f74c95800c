// The lost-partition search's tests over one sector: the input's first 512
// bytes as a FAT32, an NTFS and an exFAT boot sector found by a scan, and the
// next two 112-byte records as a known partition and a candidate compared
// with a tolerance from the input.
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "devicemac/DRLostPartition.h"

using namespace NORV;

namespace {

constexpr unsigned kSector = 512;

LOST_PARTITION_PARA Para(CFuzzInput& input)
{
    LOST_PARTITION_PARA para{};
    std::vector<uint8_t> bytes = input.TakeBytes(sizeof(para));
    bytes.resize(sizeof(para), 0);
    std::memcpy(&para, bytes.data(), sizeof(para));
    return para;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    std::vector<uint8_t> sector = input.TakeBytes(kSector);
    sector.resize(kSector, 0);
    tagDISK_PARTITION_TABLE_EX entry{};
    tagFAT32_BPB fat32{};
    GetFat32BootSector(nullptr, entry, fat32, kSector, sector.data(), true);
    entry = {};
    tagNTFS_BPB ntfs{};
    GetNtfsBootSector(nullptr, entry, ntfs, kSector, sector.data(), true);
    entry = {};
    tagExFat_BPB exfat{};
    GetExFatBootSector(nullptr, entry, exfat, kSector, sector.data(), true);

    const LOST_PARTITION_PARA known = Para(input);
    const LOST_PARTITION_PARA candidate = Para(input);
    CheckFindPartitionPub(known, candidate, input.TakeU64());
    return 0;
}
