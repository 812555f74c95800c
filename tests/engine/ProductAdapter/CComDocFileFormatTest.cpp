/*
 * Checks the compound-document reader from the outside. Each test builds a compound file image in
 * memory with CompoundFileBuilder. It then either runs the rename handler on it through
 * RenameTestFile and compares the name or record times it leaves, or opens it directly with
 * CComDocFileFormat through InMemory and checks header checks, stream lookup and sector chains.
 * Damaged images are made by overwriting one little-endian field of a good image, so each failure
 * case differs from a working file in a single spot.
 */
#include "ProductAdapter/CComDocFileFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalendarTicks.h"
#include "CompoundFileBuilder.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "OfficeStreamBytes.h"
#include "PutBytes.h"
#include "RenameTestFile.h"
#include "ScopedTimeZone.h"

using namespace NORV;

namespace {

const std::string kSummary = "\x05SummaryInformation";
// The name is split after the escape because a hex escape keeps consuming hex digits, and "\x05D"
// would swallow the letter D; the first name starts with S, which is not a hex digit.
const std::string kDocSummary =
    "\x05"
    "DocumentSummaryInformation";
constexpr size_t kWordStreamBytes = 8192;  // above the mini stream cutoff

// Wraps one list of properties as a property set of a single section; PropertySetBytes itself
// takes a list of sections, as the section test below uses.
std::vector<uint8_t> Summary(const std::vector<OfficeProperty>& props) { return PropertySetBytes({props}); }

// Runs the rename handler on the image stored under name and returns the name it leaves; when the
// handler finds no text the name comes back unchanged, which is what the no-text cases expect.
std::string Renamed(const std::string& name, const std::vector<uint8_t>& image)
{
    return RenameTestFile(name, image).RunHandler(CreateComDocumentRename);
}

// A handler reading an image held in memory, as the preview does.
struct InMemory {
    // image is declared before reader, so the vector is already moved in when the constructor body
    // hands its buffer to the reader; the buffer lives as long as the reader does.
    explicit InMemory(std::vector<uint8_t> bytes) : image(std::move(bytes))
    {
        reader.Init(image.data(), static_cast<int>(image.size()), 1);
    }
    // Returns 0 when the header is accepted and -1 when it is refused, as the header tests check.
    int Init() { return reader.InitInstance(image.data(), static_cast<int>(image.size())); }
    std::vector<uint8_t> image;
    CComDocFileFormat reader;
};

}  // namespace

TEST(ComDocRename, NamesFromTitleSubjectOrDocumentText)
{
    std::string accented = "a";
    for (int k = 0; k < 20; ++k) accented += "\xC3\xA9";  // 41 bytes; byte 30 falls inside a character
    struct Case {
        const char* why;
        // Sector shift written into the header: 9 gives 512-byte sectors, and 12 gives the
        // 4096-byte sectors of a version 4 file.
        unsigned shift;
        std::string name;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> kCases = {
        {"title then subject, no separators", 9, "123.doc",
         {{kSummary, Summary({PropText8(2, "Report"), PropText8(3, "Q3")})}}, "ReportQ3123.doc"},
        {"a title of 40 bytes is cut to 30 and not followed by the subject", 9, "123.doc",
         {{kSummary, Summary({PropText8(2, std::string(40, 'T')), PropText8(3, "Q3")})}},
         std::string(30, 'T') + "123.doc"},
        {"the cut never splits a character", 9, "1.doc", {{kSummary, Summary({PropText16(2, u"a\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9")})}},
         accented.substr(0, 29) + "1.doc"},
        {"a single character leaves the name", 9, "9.doc", {{kSummary, Summary({PropText8(2, "X")})}}, "9.doc"},
        {"UTF-16 title", 9, "5.doc", {{kSummary, Summary({PropText16(2, u"R\u00e9sum\u00e9")})}},
         "R\xC3\xA9sum\xC3\xA9" "5.doc"},
        {"an 8-bit title that is not UTF-8 is read as Latin-1", 9, "5.doc",
         {{kSummary, Summary({PropText8(2, "Caf\xE9")})}}, "Caf\xC3\xA9" "5.doc"},
        {"the other property set listed first is not taken for it", 9, "7.doc",
         {{kDocSummary, Summary({PropText8(2, "Wrong")})}, {kSummary, Summary({PropText8(2, "Right")})}},
         "Right7.doc"},
        {"version 4 file with 4096-byte sectors", 12, "4.doc",
         {{kSummary, Summary({PropText8(2, "Version four")})}}, "Version four4.doc"},
        {"Word text without title", 9, "8.doc",
         {{"WordDocument", WordDocumentBytes("Meeting notes", false, 1024, kWordStreamBytes)}},
         "Meeting notes8.doc"},
        {"UTF-16 Word text", 9, "8.doc",
         {{"WordDocument", WordDocumentBytes("Wide notes", true, 1536, kWordStreamBytes)}}, "Wide notes8.doc"},
        {"Word text in 4096-byte blocks", 12, "8.doc",
         {{"WordDocument", WordDocumentBytes("Large sectors", false, 1024, kWordStreamBytes)}},
         "Large sectors8.doc"},
        {"Excel shared strings without title", 9, "55.xls",
         {{"Workbook", WorkbookBytes({"Budget", "2020"}, 5000)}}, "Budget202055.xls"},
        {"Excel strings from the mini stream", 9, "56.xls", {{"Workbook", WorkbookBytes({"Small"})}},
         "Small56.xls"},
        {"PowerPoint text without its placeholders", 9, "deck.ppt",
         {{"PowerPoint Document",
           PptContainer(0x03E8, {PptTextBytes("Click here to add a title"), PptTextBytes("Roadmap")})}},
         "Roadmapdeck.ppt"},
        {"a solution file has no text reader", 9, "x.suo",
         {{"WordDocument", WordDocumentBytes("Meeting notes", false, 1024, kWordStreamBytes)}}, "x.suo"},
        {"no metadata at all", 9, "2.doc", {{"Other", std::vector<uint8_t>(100, 'a')}}, "2.doc"},
    };
    // clang-format on
    for (const Case& c : kCases) {
        // Names the failing case in the gtest output, since all cases share the loop's assertions.
        SCOPED_TRACE(c.why);
        CompoundFileBuilder builder(c.shift);
        for (const auto& stream : c.streams) builder.Add(stream.first, stream.second);
        // Worked cut for the accented case: "a" plus 14 two-byte characters is 29 bytes, and a
        // 30th byte would be the first half of the 15th, so the expected name keeps only 29.
        EXPECT_EQ(Renamed(c.name, builder.Build().bytes), c.expected);
    }
}

TEST(ComDocRename, PropertySetSectionsAreReadUntilOneHoldsText)
{
    const uint64_t time = TicksOf(2021, 5, 6, 7, 8, 9);
    struct Case {
        const char* why;
        std::vector<std::vector<OfficeProperty>> sections;
        std::string expected;
    };
    // A section holding only a time property yields no text, so the reader must go on to the
    // second section to find the title.
    const Case kCases[] = {
        {"first section has a title", {{PropText8(2, "First")}, {PropText8(2, "Second")}}, "First1.doc"},
        {"first section holds no text", {{PropFileTime(12, time)}, {PropText8(2, "Second")}}, "Second1.doc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const CompoundImage image = CompoundFileBuilder().Add(kSummary, PropertySetBytes(c.sections)).Build();
        EXPECT_EQ(Renamed("1.doc", image.bytes), c.expected);
    }
}

TEST(ComDocRename, TimesMoveByTheMachinesOwnOffset)
{
    const uint64_t saved = TicksOf(2020, 1, 1, 0, 0, 0);
    const uint64_t created = TicksOf(2019, 12, 31, 12, 0, 0);
    for (const tagZoneOffset& c : kZoneOffsets) {
        SCOPED_TRACE(c.zone);
        // Sets the zone only for this iteration, so each case sees its own offset and later tests
        // see the usual zone.
        CScopedTimeZone zone(c.zone);
        const CompoundImage image =
            CompoundFileBuilder()
                .Add(kSummary, Summary({PropText8(2, "Dated"), PropFileTime(12, created), PropFileTime(13, saved)}))
                .Build();
        RenameTestFile file("1.doc", image.bytes);
        file.RunHandler(CreateComDocumentRename);
        // The expected move is the zone's hour offset in ticks: for an offset of -5 both times are
        // expected 5 hours of ticks earlier than stored.
        const long long shift = c.offsetHours * static_cast<long long>(kTicksPerHour);
        EXPECT_EQ(file.record->GetModifyTime(), saved + shift);
        EXPECT_EQ(file.record->GetCreateTime(), created + shift);
    }
}

TEST(ComDocRename, SmallTimesLeaveTheRecordsTimes)
{
    const CompoundImage image =
        CompoundFileBuilder()
            .Add(kSummary, Summary({PropText8(2, "T"), PropFileTime(12, 10000000), PropFileTime(13, 5)}))
            .Build();
    RenameTestFile file("1.doc", image.bytes);
    // Preset times reveal whether the handler wrote anything: property times as small as these
    // leave both record times as they were.
    file.record->SetCreateTime(111);
    file.record->SetModifyTime(222);
    file.RunHandler(CreateComDocumentRename);
    EXPECT_EQ(file.record->GetCreateTime(), 111u);
    EXPECT_EQ(file.record->GetModifyTime(), 222u);
}

TEST(ComDocHeader, DamagedHeadersYieldNoTables)
{
    struct Case {
        const char* why;
        size_t offset;
        uint32_t value;
        size_t width;
    };
    const Case kCases[] = {
        {"signature", 0, 0, 4},
        {"sector shift 6: below a directory entry's worth", 30, 6, 2},
        {"sector shift 17: above 64 KiB", 30, 17, 2},
        {"short sector shift 4", 32, 4, 2},
        {"short sectors larger than sectors", 32, 10, 2},
        {"mini stream cutoff 511", 56, 511, 4},
        {"master table sectors that would add 32 MiB", 72, 0x10300, 4},  // 66304 * 508 bytes
        {"directory outside the file", 48, 0x7FFF, 4},
        {"directory at a free sector number", 48, 0xFFFFFFFF, 4},
    };
    // A good image first shows the summary stream is found with a start sector of 0 or more, while
    // an absent workbook stream gives -1.
    const CompoundImage good = CompoundFileBuilder().Add(kSummary, Summary({PropText8(2, "Title")})).Build();
    {
        InMemory doc(good.bytes);
        ASSERT_EQ(doc.Init(), 0);
        int64_t size = 0;
        EXPECT_GE(doc.reader.GetDocumentStartSID(COMDOC_SUMMARY_INFORMATION, size), 0);
        EXPECT_EQ(doc.reader.GetDocumentStartSID(COMDOC_WORKBOOK, size), -1);
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = good.bytes;
        // Writes the case's value over one header field of a copy, width bytes long. Init, the
        // stream lookup and the rename must then all yield nothing.
        PutLe(bytes, c.offset, c.value, c.width);
        InMemory doc(bytes);
        EXPECT_EQ(doc.Init(), -1);
        int64_t size = 0;
        EXPECT_EQ(doc.reader.GetDocumentStartSID(COMDOC_SUMMARY_INFORMATION, size), -1);
        EXPECT_EQ(Renamed("3.doc", bytes), "3.doc");
    }
}

TEST(ComDocHeader, ImagesUpTo32MiBAreRead)
{
    std::vector<uint8_t> bytes = CompoundFileBuilder().Add(kSummary, Summary({PropText8(2, "T")})).Build().bytes;
    // Grows the image with zeros to 32 MiB plus one byte. The buffer is that large in every call,
    // and only the size passed to InitInstance varies.
    bytes.resize(0x2000001, 0);
    CComDocFileFormat reader;
    reader.Init(bytes.data(), static_cast<int>(bytes.size()), 1);
    // Exactly 0x2000000 bytes is accepted and one byte more is refused; 511 bytes is one short of
    // the 512-byte header sector.
    EXPECT_EQ(reader.InitInstance(bytes.data(), 0x2000000), 0);
    EXPECT_EQ(reader.InitInstance(bytes.data(), 0x2000001), -1);
    EXPECT_EQ(reader.InitInstance(bytes.data(), 511), -1);
}

TEST(ComDocChains, LoopsAndDamagedLinksEndTheChain)
{
    CompoundImage image =
        CompoundFileBuilder().Add("WordDocument", WordDocumentBytes("Loop", false, 1024, kWordStreamBytes)).Build();
    const uint32_t wordStart = 0;  // the first stream placed
    {
        InMemory doc(image.bytes);
        ASSERT_EQ(doc.Init(), 0);
        std::vector<int> chain;
        ASSERT_EQ(doc.reader.GetSatChains(false, wordStart, chain, 0), 0);
        // 8192 bytes in 512-byte sectors is a chain of 16 entries.
        EXPECT_EQ(chain.size(), kWordStreamBytes / 512);
        // A start of -1, a sector far past the image, and a mini chain in an image whose only
        // stream is above the cutoff all fail with -1.
        EXPECT_EQ(doc.reader.GetSatChains(false, -1, chain, 0), -1);
        EXPECT_EQ(doc.reader.GetSatChains(false, 100000, chain, 0), -1);
        EXPECT_EQ(doc.reader.GetSatChains(true, 0, chain, 0), -1) << "no mini stream";
    }
    // The third sector links back to the first: the chain stops at the loop.
    PutLe32(image.bytes, image.FatEntryOffset(wordStart + 2), wordStart);
    {
        InMemory doc(image.bytes);
        ASSERT_EQ(doc.Init(), 0);
        std::vector<int> chain;
        ASSERT_EQ(doc.reader.GetSatChains(false, wordStart, chain, 0), 0);
        // With sector 2 linked back to sector 0, the walk stops where it would revisit 0 and keeps
        // the three sectors already seen.
        EXPECT_EQ(chain, (std::vector<int>{0, 1, 2}));
        std::string text;
        unsigned int count = 0;
        // Caps the text before reading the looped stream; the first sector still holds the
        // document's words, so the text begins with them.
        doc.reader.SetTextLimit(32);
        doc.reader.ReadTxtFromWord2003(text, count);  // the loop is read at most to the stated size
        EXPECT_EQ(text.substr(0, 4), "Loop");
    }
    // The directory sector links to itself.
    PutLe32(image.bytes, image.FatEntryOffset(image.directoryStart), image.directoryStart);
    InMemory doc(image.bytes);
    // A directory sector that links to itself does not stop the header from opening.
    EXPECT_EQ(doc.Init(), 0);
}
