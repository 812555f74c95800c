#include "ProductAdapter/DRSignatureCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserTable.h"

using namespace NORV;

namespace {

CDRRefPtr<IDRFileInfo> Record(unsigned long long type, const std::string& name, unsigned long long size = 4096)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(static_cast<int>(type)));
    record->SetFileType(type);
    record->SetFileName(name.c_str(), static_cast<int>(name.size() + 1));
    record->SetFileSize(size);
    return record;
}

// The first bytes of a copy: the tag at its offset, zeros around it.
std::vector<unsigned char> Head(unsigned int offset, std::string_view tag)
{
    std::vector<unsigned char> head(SignatureHeadBytes(), 0);
    std::copy(tag.begin(), tag.end(), head.begin() + offset);
    return head;
}

// Every name a carved file of the row may carry: the row's own and its aliases'.
std::vector<std::string> NamesOf(const tagFILE_PARSER_ROW& row)
{
    std::vector<std::string> names{row.typeName};
    std::string aliases = row.aliases;
    for (size_t at = 0; at < aliases.size();) {
        const size_t end = std::min(aliases.find(' ', at), aliases.size());
        const std::string alias = aliases.substr(at, end - at);
        if (!alias.empty()) names.push_back(alias.substr(0, alias.find('#')));
        at = end + 1;
    }
    return names;
}

}  // namespace

// A carved file holds while any row that files its name still matches its
// start, as the carver matched it: every tag of a type with several, and
// the tags of the rows whose aliases it is named by. With the tag's bytes
// changed the same start no longer holds.
TEST(SignatureCheck, EveryRowsTagHoldsAtItsOffsetAndFailsChanged)
{
    InitFileParser();
    size_t judged = 0;
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        if (row.kind != FILE_PARSER_TYPE_FILE) continue;
        std::string changed(row.tag);
        for (char& byte : changed) byte = static_cast<char>(~byte);
        for (const std::string& name : NamesOf(row)) {
            SCOPED_TRACE(std::string(row.typeName) + "#" + std::to_string(row.variant) + " as ." + name);
            const CDRRefPtr<IDRFileInfo> record = Record(kDRFileTypeCarved, "FILE_1." + name);
            EXPECT_EQ(CheckSignature(Head(row.tagOffset, row.tag), record.Get()), eSignature::kHolds);
            EXPECT_EQ(CheckSignature(Head(row.tagOffset, changed), record.Get()), eSignature::kGone);
            ++judged;
        }
    }
    EXPECT_GT(judged, 60u);
}

TEST(SignatureCheck, WhatIsNotJudged)
{
    InitFileParser();
    struct tagCase {
        const char* why;
        unsigned long long type;
        const char* name;
        std::vector<unsigned char> head;
        eSignature expected;
    };
    const std::vector<unsigned char> zeros(SignatureHeadBytes(), 0);
    const tagCase kCases[] = {
        {"a file found through its directory", kDRFileTypeFile, "a.pdf", zeros, eSignature::kNotJudged},
        {"an extension no row files", kDRFileTypeCarved, "a.txt", zeros, eSignature::kNotJudged},
        {"no extension", kDRFileTypeCarved, "noname", zeros, eSignature::kNotJudged},
        {"nothing read", kDRFileTypeCarved, "a.pdf", {}, eSignature::kNotJudged},
        {"an upper-case extension is the same type", kDRFileTypeCarved, "A.PDF", Head(0, "%PDF"), eSignature::kHolds},
        // The carver read the whole sector: a file shorter than the window still holds.
        {"a file shorter than the tag window", kDRFileTypeCarved, "a.pdf", {'%', 'P', 'D', 'F'}, eSignature::kHolds},
        {"zeros where the signature was", kDRFileTypeCarved, "a.mp3", zeros, eSignature::kGone},
        // Any known signature is not enough: the carved format's own must stand there.
        {"another format's signature where the carved one was", kDRFileTypeCarved, "a.jpg",
         Head(0, "\x89PNG\r\n\x1a\n"), eSignature::kGone},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CheckSignature(c.head, Record(c.type, c.name).Get()), c.expected);
    }
}
