// The parser registration table: one row per parser, the single list of the
// formats the deep scan knows. Each row names the type id (name and variant),
// the file-system code (254 for content), the factory, the tag and its
// offset from a sector's start, the priority and the parser kind its factory
// makes; alias types name the row as their base and file nothing.
#pragma once

#include <cstddef>
#include <string_view>

#include "FileParser/IDRFileParser.h"
#include "FileParser/IDRFileParserMgr.h"

namespace NORV {

struct tagFILE_PARSER_ROW {
    const char* typeName;
    unsigned char variant;
    unsigned long long fileSystemType;
    FileParserCreateFunc create;
    unsigned int tagOffset;
    std::string_view tag;
    eFILEPARSERPRIORITY priority;
    eFileParserType kind;
    // Space-separated alias names; "name#n" gives a variant, a bare name
    // takes the row's own.
    const char* aliases;
    // A file of the row's own name may lack the tag at its start (MPEG audio
    // without ID3, raw and binary formats that may open with zeros): a zeroed
    // head does not mark such a file damaged.
    bool headOptional = false;
    // Space-separated aliases whose files must open with the row's tag as
    // its own do (a RIFF wave or video); other aliases (a ".dat" may hold
    // anything) are never marked for a zeroed head.
    const char* headAliases = "";

    unsigned long long TypeId() const;
};

// One alias type and its base, as read from a row's alias list.
struct tagFILE_TYPE_ALIAS {
    unsigned long long type;
    unsigned long long baseType;
};

struct tagFILE_PARSER_TABLE {
    const tagFILE_PARSER_ROW* rows;
    size_t count;
    const tagFILE_PARSER_ROW* begin() const { return rows; }
    const tagFILE_PARSER_ROW* end() const { return rows + count; }
};

// The rows in registration order: structure parsers first, then content
// parsers sorted by tag, each type's variants beside it.
tagFILE_PARSER_TABLE FileParserTable();

// The row's aliases, at most max of them written out; their count.
size_t FileTypeAliases(const tagFILE_PARSER_ROW& row, tagFILE_TYPE_ALIAS* out, size_t max);

// Registers every row, each row's aliases right after it. Rows the registry
// cannot file are dropped by the registry; the rest still register.
void RegisterFileParserTable(IDRFileParserMgr& registry);

// Registers the table in the process-wide registry; does nothing when there
// is none. Run once at start-up, before any scan.
extern "C" void InitFileParser();

}  // namespace NORV
