// The input as a recycle-bin record file of the later kind ("$I..."), read
// for its former path as the recycle-bin rebuild reads it.
#include <string>

#include "ProductAdapter/CRecycleBin4FileSys.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > CRecycleBin4FileSys::kMaxRecordFileBytes) return 0;
    std::string path;
    CRecycleBin4FileSys::GetAllFilePathFromRecycleWin7(data, size, path);
    return 0;
}
