// The input as a raw disk scanned by every structure parser (boot sectors,
// FAT and exFAT tables and folders, MFT records, APFS objects) at the tags
// the registration table gives them, as the deep scan drives them.
#include "ParserRegistry.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDRRefPtr<CDRFileParserMgr> registry = MakeParserRegistry(eParserKind::Structure);
    ScanWithParsers(*registry, data, size);
    return 0;
}
