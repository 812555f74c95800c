/*
 * Fills a fresh registry with one slice of the parser table's rows, then runs the scan driver over
 * input bytes treated as a raw disk. The registry is built separately and passed in, so one
 * registry can serve many scans.
 */
#include "ParserRegistry.h"

#include <vector>

#include "CParserScanDriver.h"
#include "FileParser/CDRFileParserTable.h"

using namespace NORV;

CDRRefPtr<CDRFileParserMgr> MakeParserRegistry(eParserKind kind, unsigned part, unsigned parts)
{
    CDRRefPtr<CDRFileParserMgr> registry = CDRRefPtr<CDRFileParserMgr>::Adopt(new CDRFileParserMgr());
    unsigned index = 0;
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        const bool content = row.kind == FILE_PARSER_TYPE_FILE;
        // Rows of the other kind are skipped before index is counted, so index numbers only rows
        // of kind. With parts 3 and part 1, the 2nd, 5th and 8th such rows are kept, and parts
        // must be above 0.
        if (content != (kind == eParserKind::Content) || index++ % parts != part) continue;
        const unsigned long long type = row.TypeId();
        registry->RegisterFileParser(nullptr, 0, type, row.fileSystemType, row.create, row.tagOffset, row.tag.data(),
                                     static_cast<int>(row.tag.size()), row.priority, type);
    }
    return registry;
}

void ScanWithParsers(IDRFileParserMgr& registry, const uint8_t* data, size_t size)
{
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(data, data + size));
    CParserScanDriver driver(registry, *disk);
    driver.Scan();
}
