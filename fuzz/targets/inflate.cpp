// The input as raw deflate data, inflated through the run-time zlib into a
// buffer of a capacity taken from the input, as a part of a zip image is.
#include <vector>

#include "FuzzInput.h"
#include "ProductAdapter/DRRuntimeZlib.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitCompressZLib(kZlibSoname);
    CFuzzInput input(data, size);
    const unsigned long capacity = static_cast<unsigned long>(input.TakeBelow(1 << 20));
    const std::vector<uint8_t> source = input.TakeRest();
    std::vector<char> dest(capacity);
    unsigned long produced = capacity;
    uncompresszip(dest.data(), &produced, reinterpret_cast<const char*>(source.data()), source.size());
    return 0;
}
