/*
 * Tests text extraction from PowerPoint record streams built with the OfficeStreamBytes helpers.
 * The cases cover record classification, text collection through nested containers, the character
 * limit, placeholder filtering, UTF-16 to UTF-8 conversion, damaged lengths and very deep nesting.
 * Each case builds a byte stream and passes it to Collect, which makes a fresh CPowerPoint, sets
 * the limit, parses, and returns the UTF-8 text. The limit chosen, kRenameLimit or kPreviewLimit,
 * also decides whether placeholder text is kept.
 */
#include "ProductAdapter/CPowerPoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OfficeStreamBytes.h"

using namespace NORV;

namespace {

constexpr uint16_t kDocument = 0x03E8;    // a container
constexpr uint16_t kSlide = 0x03EE;       // a container
constexpr uint16_t kTextHeader = 0x0F9F;  // an atom without text
// Collection stops after 32 characters; the preview limit below is far larger than any text built
// here.
constexpr int kRenameLimit = 32;
constexpr int kPreviewLimit = 0x2000000;

// A fresh parser per call, so no text or limit carries over from an earlier case; the optional
// result lets a case check the parse status as well as the text.
std::string Collect(std::vector<uint8_t> stream, int limit, E_PPT_PARSER_STAT* result = nullptr)
{
    CPowerPoint ppt;
    // The limit must be set before ParserContainer, because the walk checks it while collecting,
    // as LimitCutsTheAtomAndStopsTheWalk shows.
    ppt.SetCharLimit(limit);
    const E_PPT_PARSER_STAT r =
        ppt.ParserContainer(stream.data(), static_cast<unsigned int>(stream.size()), PPT_PARSER_COLLECT);
    if (result) *result = r;
    std::string text;
    const int length = ppt.GetUtf8Text(text);
    // GetUtf8Text returns the byte length of the UTF-8 text, and every call checks that it matches
    // the string size.
    EXPECT_EQ(length, static_cast<int>(text.size()));
    return text;
}

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(PowerPointRecordClass, AtomsAndContainers)
{
    struct Case {
        unsigned short type;
        int expected;
    };
    // Container types, including the unknown types 0x0000 and 0xFFFF, are expected to give 2; atom
    // types are expected to give 1.
    const Case kCases[] = {{0x03E8, 2}, {0x03E9, 1}, {0x03EA, 1}, {0x03EB, 2}, {0x0FA0, 1}, {0x0FA8, 1},
                           {0x0FAE, 2}, {0x0FAF, 1}, {0xF143, 1}, {0xF144, 2}, {0x0000, 2}, {0xFFFF, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(CPowerPoint::RecordClass(c.type), c.expected);
    }
}

TEST(PowerPointText, CollectsTextAtomsInDocumentOrder)
{
    // The text header atom adds nothing; "Quarterly " and "results" are joined with no separator,
    // although the second sits one container deeper.
    const std::vector<uint8_t> stream = PptContainer(
        kDocument, {PptContainer(kSlide, {PptRecord(kTextHeader, {0, 0, 0, 0}), PptTextBytes("Quarterly ")}),
                    PptContainer(kSlide, {PptContainer(kSlide, {PptTextChars(u"results")})})});
    EXPECT_EQ(Collect(stream, kRenameLimit), "Quarterly results");
}

TEST(PowerPointText, LimitCutsTheAtomAndStopsTheWalk)
{
    const std::u16string fifty(50, u'a');
    E_PPT_PARSER_STAT result = PPT_PARSER_OK;
    const std::string text =
        Collect(PptContainer(kDocument, {PptTextChars(fifty), PptTextBytes("later")}), kRenameLimit, &result);
    EXPECT_EQ(text, std::string(32, 'a'));
    EXPECT_EQ(result, PPT_PARSER_LIMIT);
}

TEST(PowerPointText, PlaceholdersAreLeftOutOfNamesOnly)
{
    const std::vector<uint8_t> stream = PptContainer(
        kDocument,
        {PptTextBytes("Click here to add a title"), PptTextChars(u"单击此处添加标题"), PptTextBytes("Plan")});
    // Under the rename limit both placeholder prompts, one English and one Chinese, are skipped
    // and only "Plan" remains; under the preview limit all three are kept in order.
    EXPECT_EQ(Collect(stream, kRenameLimit), "Plan");
    EXPECT_EQ(Collect(stream, kPreviewLimit), "Click here to add a title单击此处添加标题Plan");
}

TEST(PowerPointText, SurrogatePairsBecomeOneCharacter)
{
    // The emoji is two UTF-16 units in the stream and must come out as one four-byte UTF-8
    // sequence, not two three-byte halves.
    EXPECT_EQ(Collect(PptTextChars(u"A\U0001F600B"), kRenameLimit),
              "A\xF0\x9F\x98\x80"
              "B");
}

TEST(PowerPointText, DamagedRecordsEndTheirContainerOnly)
{
    std::vector<uint8_t> cut = PptTextBytes("lost");
    cut[4] = 200;  // data length runs past the container
    const std::vector<uint8_t> stream =
        PptContainer(kDocument, {PptContainer(kSlide, {PptTextBytes("kept "), cut}), PptTextBytes("after")});
    // The bad length ends only the inner slide's walk: "lost" is dropped, and the document
    // container still reads "after".
    EXPECT_EQ(Collect(stream, kRenameLimit), "kept after");

    // An unknown type is a container: its data is walked as records.
    EXPECT_EQ(Collect(PptRecord(0x7777, PptTextBytes("inner")), kRenameLimit), "inner");

    E_PPT_PARSER_STAT result = PPT_PARSER_OK;
    // Three bytes are too few for a record header, so nothing is collected and the status is
    // PPT_PARSER_NO_DATA.
    EXPECT_EQ(Collect({1, 2, 3}, kRenameLimit, &result), "");
    EXPECT_EQ(result, PPT_PARSER_NO_DATA);
}

TEST(PowerPointText, DeepNestingIsBoundedNotRecursedWithoutEnd)
{
    // 100000 nested containers: 800 KB of headers, far past any real file.
    std::vector<uint8_t> stream = PptTextBytes("deep");
    const size_t levels = 100000;
    // Each level is an 8-byte header; the text record sits after all 100000 of them.
    std::vector<uint8_t> nested(levels * 8 + stream.size());
    for (size_t k = 0; k < levels; ++k) {
        // Each header's length covers everything after it in the block. With a text record of S
        // bytes, the innermost header (k = 99999) has length S and the outermost has length 799992
        // + S.
        const uint32_t length = static_cast<uint32_t>(nested.size() - 8 * (k + 1));
        uint8_t* h = nested.data() + 8 * k;
        h[0] = 0x0F;
        h[1] = 0;
        h[2] = static_cast<uint8_t>(kSlide);
        h[3] = static_cast<uint8_t>(kSlide >> 8);
        for (int b = 0; b < 4; ++b) h[4 + b] = static_cast<uint8_t>(length >> (8 * b));
    }
    std::copy(stream.begin(), stream.end(), nested.begin() + levels * 8);
    // "deep" is too far down to be collected, but the walk must come back out, without exhausting
    // the stack, to read "top".
    EXPECT_EQ(Collect(Concat({nested, PptTextBytes("top")}), kRenameLimit), "top");
}

TEST(PowerPointText, ReplaceWstrGoesOnAfterEachReplacement)
{
    std::wstring text = L"aXbXc";
    // Searching resumes after the inserted text, so replacing "X" with "XX" ends instead of
    // matching its own output again.
    EXPECT_EQ(CPowerPoint::replace_wstr(text, L"X", L"XX"), L"aXXbXXc");
    text = L"aaaa";
    // Matches do not overlap: "aaaa" holds two "aa", giving "bb".
    EXPECT_EQ(CPowerPoint::replace_wstr(text, L"aa", L"b"), L"bb");
}
