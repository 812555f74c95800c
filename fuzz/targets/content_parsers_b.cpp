// The input as a raw disk scanned, as the deep scan does, by the content
// parsers of the content rows at odd positions in the registration table
// (content_parsers_a takes the others), so that each target stays fast.
#include "ParserRegistry.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDRRefPtr<CDRFileParserMgr> registry = MakeParserRegistry(eParserKind::Content, 1, 2);
    ScanWithParsers(*registry, data, size);
    return 0;
}
