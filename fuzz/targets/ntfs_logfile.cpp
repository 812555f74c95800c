// The input as one 4096-byte page of the NTFS log file: the recovery records
// made from its MFT record images, and each image copied out in turn.
#include <algorithm>
#include <vector>

#include "FileSystemCommon/CDRNtfsLogFile.h"

using namespace NORV;

namespace {

constexpr int kPage = CDRNtfsLogFile::kPageBytes;
constexpr int kRecord = 1024;

std::vector<uint8_t> Page(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> page(kPage, 0);
    std::copy_n(data, std::min<size_t>(size, page.size()), page.begin());
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> page = Page(data, size);
    std::vector<tagLOGFILEINFO*> records;
    GetFileInfoFromLogPage(0, page.data(), kPage, &records, 512);
    for (tagLOGFILEINFO* record : records) delete record;

    page = Page(data, size);
    std::vector<uint8_t> record(kRecord, 0);
    for (int which = 0; which < kPage / kRecord + 1; ++which) {
        int offset = 0;
        const int next = GetMftRecordFromLogPage(page.data(), kPage, record.data(), kRecord, 0, 0, which, offset);
        if (next < 0) break;
    }
    return 0;
}
