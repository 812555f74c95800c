// The input as the records of a presentation stream, walked for a name
// (limit 32, placeholder texts left out) and for a preview (no such limit).
#include <string>
#include <vector>

#include "ProductAdapter/CPowerPoint.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> stream(data, data + size);
    for (int limit : {32, 0x2000000}) {
        CPowerPoint ppt;
        ppt.SetCharLimit(limit);
        ppt.ParserContainer(stream.data(), static_cast<unsigned int>(stream.size()), PPT_PARSER_COLLECT);
        std::string text;
        ppt.GetUtf8Text(text);
    }
    return 0;
}
