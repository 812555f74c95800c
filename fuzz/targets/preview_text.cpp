// The input as the bytes of a text file whose preview kind is decided.
#include <cstddef>
#include <cstdint>

#include "ProductAdapter/DRPreviewText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NORV::DetectTextKind(data, size, nullptr, nullptr);
    return 0;
}
