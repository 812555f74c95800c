// The input as one LZNT1-compressed NTFS unit, decompressed into a 64 KiB
// buffer as the data-stream reader does.
#include <vector>

#include "ByteSpan.h"
#include "FileSystemCommon/CNtfsLznt1.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(65536, 0);
    CNtfsLznt1::Decompress(ByteSpan(data, size), out.data(), out.size());
    return 0;
}
