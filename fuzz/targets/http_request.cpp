// The input as a stored HTTP request text replayed through the client, and
// as a block of header lines.
#include <string>

#include "skiff/HttpRequestText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    skiff::ParseHttpRequest(reinterpret_cast<const char*>(data), size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    skiff::SplitHeaderLines(text.c_str());
    return 0;
}
