// The input as an "INFO2" file of the earlier recycle-bin kind: its first
// records and one record picked by the input's last byte are read for their
// former paths, as the recycle-bin rebuild reads them.
#include <string>

#include "ProductAdapter/CRecycleBin4FileSys.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > CRecycleBin4FileSys::kMaxInfo2Bytes) return 0;
    std::string path;
    uint32_t number = 0;
    for (uint32_t n = 0; n <= 8; ++n) CRecycleBin4FileSys::GetAllFilePathFromInfo2(data, size, n, path, number);
    if (size > 0) {
        const uint32_t far = 0xFFFFFF00u | data[size - 1];
        CRecycleBin4FileSys::GetAllFilePathFromInfo2(data, size, far, path, number);
    }
    return 0;
}
