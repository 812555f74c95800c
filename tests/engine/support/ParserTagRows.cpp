/*
 * Exposes the parser registration table's rows and registers each of them with a caller's factory.
 * This fills the registry's buckets without real parsers.
 */
#include "ParserTagRows.h"

NORV::tagFILE_PARSER_TABLE ParserTagRows() { return NORV::FileParserTable(); }

unsigned long long TypeOf(const tagParserTagRow& row) { return row.TypeId(); }

std::string TagBytes(const tagParserTagRow& row) { return std::string(row.tag); }

void RegisterParserTagRows(NORV::IDRFileParserMgr& registry, NORV::FileParserCreateFunc create)
{
    for (const tagParserTagRow& row : ParserTagRows()) {
        const unsigned long long type = TypeOf(row);
        // The row's type goes in twice, as its own type and as its base. The tag is passed by
        // pointer and byte count.
        registry.RegisterFileParser(nullptr, 0, type, row.fileSystemType, create, row.tagOffset, row.tag.data(),
                                    static_cast<int>(row.tag.size()), row.priority, type);
    }
}
