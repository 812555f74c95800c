// The registration table's rows with a factory of the caller's, so that the
// registry's buckets can be checked and measured without running parsers.
#pragma once

#include <string>

#include "FileParser/CDRFileParserTable.h"
#include "FileParser/IDRFileParserMgr.h"

using tagParserTagRow = NORV::tagFILE_PARSER_ROW;

NORV::tagFILE_PARSER_TABLE ParserTagRows();
unsigned long long TypeOf(const tagParserTagRow& row);
std::string TagBytes(const tagParserTagRow& row);
// Registers every row with `create` as its factory, each naming itself as base.
void RegisterParserTagRows(NORV::IDRFileParserMgr& registry, NORV::FileParserCreateFunc create);
