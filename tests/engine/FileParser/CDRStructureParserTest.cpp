/*
 * Checks the structure parsers made by the shared factories. Each allocation-table parser is
 * created at an offset, then rated and parsed against a window of bytes. It must complete when the
 * 4096-byte read unit from its start lies inside the window, and report NEED_DATA when it does
 * not. A later window handed over by UpdateParserBuffer and followed by StartParse then lets it
 * complete. Every structure factory must give nothing for a null parameter, and a parser that
 * reports the offset and type id it was made with.
 */
#include "FileParser/CDRStructureParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserApfsBTreeNode.h"
#include "FileParser/CDRFileParserApfsContainer.h"
#include "FileParser/CDRFileParserBoot.h"
#include "FileParser/CDRFileParserCharFile.h"
#include "FileParser/CDRFileParserExRoot.h"
#include "FileParser/CDRFileParserExfatBoot.h"
#include "FileParser/CDRFileParserExfatFat.h"
#include "FileParser/CDRFileParserExfatFdt.h"
#include "FileParser/CDRFileParserFat32Boot.h"
#include "FileParser/CDRFileParserFat32Fat.h"
#include "FileParser/CDRFileParserFat32Fdt.h"
#include "FileParser/CDRFileParserMftRecord.h"
#include "FileParser/CDRFileParserObjMap.h"
#include "FileParser/CDRFileParserSuperBlock.h"
#include "StructureScan.h"

namespace NORV {
namespace {

// The allocation-table parsers share their whole parse: they complete once
// their first sector (a read unit of 4096 bytes) is in the window and wait
// for the next window otherwise.
struct TableCase {
    const char* why;
    FileParserCreateFunc create;
    // Name handed to CreateAt; the factory test shows that a parser made this way reports
    // MakeFileTypeId of that name as its node type.
    const char* typeName;
};

const TableCase kTables[] = {
    {"exFAT allocation table", CreateFileParserExfatFat, "ExFATFAT"},
    {"FAT32 allocation table", CreateFileParserFat32Fat, "FAT32FAT"},
};

// A table start both parsers rate: media entry, then an end-of-chain entry 1.
std::vector<uint8_t> TableBytes(std::initializer_list<size_t> starts)
{
    std::vector<uint8_t> bytes(8192, 0);
    const uint8_t start[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
    // Each start writes 8 bytes, so a start must be at most 8184 to stay inside the buffer.
    for (size_t at : starts) std::copy(std::begin(start), std::end(start), bytes.begin() + at);
    return bytes;
}

TEST(CDRStructureParserTest, TableParserCompletesOnceItsFirstSectorIsInTheWindow)
{
    for (const TableCase& c : kTables) {
        SCOPED_TRACE(c.why);
        const std::vector<uint8_t> bytes = TableBytes({4096, 8192 - 512});
        CDRRefPtr<IDRFileParser> table = CreateAt(c.create, 4096, c.typeName);
        // From 4096 the read unit runs to 8192, exactly the buffer's end, so one call completes
        // the parse.
        EXPECT_EQ(RateAndParse(*table, *MakeWindow(bytes, 0, 512), 4096), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
        CDRRefPtr<IDRFileParser> late = CreateAt(c.create, 8192 - 512, c.typeName);
        // From 7680 the read unit would run to 11776, 3584 bytes past the buffer, so the parser
        // waits.
        EXPECT_EQ(RateAndParse(*late, *MakeWindow(bytes, 0, 512), 8192 - 512),
                  PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA)
            << "a read unit of 4096 bytes must be in the window";
        const std::vector<uint8_t> next(8192, 0);
        // The 15 equals 7680 / 512, the parser's own start; these bytes are all zero, yet
        // completion is expected.
        late->UpdateParserBuffer(MakeWindow(next, 15, 512).Get(), 8192 - 512);
        EXPECT_EQ(late->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
    }
}

// Every structure parser is made by the one shared factory: a parser at the
// offset and of the type asked for, nothing for a null record.
TEST(CDRStructureParserTest, FactoriesMakeTheirParserOrNothing)
{
    struct FactoryCase {
        const char* why;
        FileParserCreateFunc create;
    };
    const FactoryCase kFactories[] = {
        {"ApfsBTreeNode", CreateFileParserApfsBTreeNode},
        {"ApfsContainer", CreateFileParserApfsContainer},
        {"Boot", CreateFileParserBoot},
        {"CharFile", CreateFileParserCharFile},
        {"ExRoot", CreateFileParserExRoot},
        {"ExfatBoot", CreateFileParserExfatBoot},
        {"ExfatFat", CreateFileParserExfatFat},
        {"ExfatFdt", CreateFileParserExfatFdt},
        {"Fat32Boot", CreateFileParserFat32Boot},
        {"Fat32Fat", CreateFileParserFat32Fat},
        {"Fat32Fdt", CreateFileParserFat32Fdt},
        {"MftRecord", CreateFileParserMftRecord},
        {"ObjMap", CreateFileParserObjMap},
        {"SuperBlock", CreateFileParserSuperBlock},
    };
    for (const FactoryCase& c : kFactories) {
        SCOPED_TRACE(c.why);
        // A null parameter must give a null parser, not a default one.
        EXPECT_EQ(c.create(nullptr), nullptr);
        CDRRefPtr<IDRFileParser> parser = CreateAt(c.create, 4096, c.why);
        ASSERT_TRUE(parser);
        EXPECT_EQ(NodeOf(*parser)->GetNodePosition(), 4096u);
        // The case name doubles as the type name given to CreateAt, so the node type must equal
        // its id.
        EXPECT_EQ(NodeOf(*parser)->GetNodeType(), MakeFileTypeId(c.why));
    }
}

}  // namespace
}  // namespace NORV
