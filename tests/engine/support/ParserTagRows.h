// The primary rows of the parser registration table, as tag data: type,
// file-system code, tag offset, tag bytes and priority in registration order.
// Tests and benchmarks register them with a create function of their own,
// so that the registry can be measured and checked against the real table's
// buckets before the parsers exist.
#pragma once

#include <string>
#include <vector>

#include "FileParser/IDRFileParserMgr.h"

struct tagParserTagRow {
    const char* name;
    unsigned char variant;
    unsigned long long fileSystemType;
    unsigned int offset;
    const char* tagHex;  // "46 49 4C 45"
    int priority;
};

const std::vector<tagParserTagRow>& ParserTagRows();
unsigned long long TypeOf(const tagParserTagRow& row);
std::string TagBytes(const tagParserTagRow& row);
// Registers every row with `create` as its factory, each naming itself as base.
void RegisterParserTagRows(NORV::IDRFileParserMgr& registry, NORV::FileParserCreateFunc create);
