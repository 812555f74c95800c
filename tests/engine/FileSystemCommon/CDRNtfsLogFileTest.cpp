/*
 * Tests the parsing of log file record pages. CheckLogSequenceLogPage checks a page's header and
 * update sequence entries and restores each sector's last two bytes in place.
 * GetFileInfoFromLogPage refuses the same damaged pages and otherwise appends a heap-allocated
 * tagLOGFILEINFO for every whole record image in the page to a caller's list.
 * GetMftRecordFromLogPage copies out the n-th whole image found from a start offset.
 * CDRNtfsLogFile keeps a bounded list of page addresses.
 */
#include "FileSystemCommon/CDRNtfsLogFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileSystemCommon/CDRMftRecord.h"
#include "NtfsLogPageBytes.h"
#include "NtfsRecordBytes.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kPageUsaOffset = kLogPageUsaOffset;
constexpr unsigned long long kBase = 0x200000;

// Deletes every record the parser appended when the test ends, including when an assertion stops
// the test early.
struct Records {
    std::vector<tagLOGFILEINFO*> list;
    ~Records()
    {
        for (tagLOGFILEINFO* r : list) delete r;
    }
};

TEST(CDRNtfsLogFile, RecordPagesYieldTheFilesOfTheirImages)
{
    // The three images sit at page offsets 64, 1088 and 2112, so each FilePosition must be kBase
    // plus that offset: 0x200000 + 1088 for beta.doc.
    std::vector<uint8_t> page = LogRecordPage({{64, LogRecordImage("alpha.txt", 41, 0x0001, 5, 300)},
                                               {64 + 1024, LogRecordImage("beta.doc", 42, 0x0000, 41, 12)},
                                               {64 + 2048, LogRecordImage("gamma", 43, 0x0003, 5, 0, true)}});
    Records found;
    ASSERT_EQ(GetFileInfoFromLogPage(kBase, page.data(), static_cast<int>(page.size()), &found.list, 512), 0);
    ASSERT_EQ(found.list.size(), 3u);
    struct Want {
        const char* name;
        uint64_t number, parent, size, position, deleted, type;
    };
    // The flag word 0x0000 of beta.doc comes out as a deleted file and 0x0001 as a present one;
    // only the third image's settings give file type 3.
    const Want kWant[] = {
        {"alpha.txt", 41, 5, 300, kBase + 64, 0, 1},
        {"beta.doc", 42, 41, 12, kBase + 64 + 1024, 1, 1},
        {"gamma", 43, 5, 0, kBase + 64 + 2048, 0, 3},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kWant[i].name);
        const tagLOGFILEINFO& r = *found.list[i];
        EXPECT_EQ(r.name, kWant[i].name);
        EXPECT_EQ(r.mftNumber, kWant[i].number);
        EXPECT_EQ(r.parentNumber, kWant[i].parent);
        EXPECT_EQ(r.info.FileSize, kWant[i].size);
        EXPECT_EQ(r.info.FilePosition, kWant[i].position);
        EXPECT_EQ(r.info.FileIndex, ~0ull);
        EXPECT_EQ(r.info.ParentPosition, ~0ull);
        EXPECT_EQ(r.info.CreateTime, 0x01D0000000000001ull);
        EXPECT_EQ(r.info.ModifyTime, 0x01D0000000000002ull);
        EXPECT_EQ(r.info.AccessTime, 0x01D0000000000003ull);
        EXPECT_EQ(GetInfoFlag(r.info.Flags, DRInfoFlag::IsFileDeleted), kWant[i].deleted);
        EXPECT_EQ(GetInfoFlag(r.info.Flags, DRInfoFlag::FileType), kWant[i].type);
        EXPECT_EQ(GetInfoFlag(r.info.Flags, DRInfoFlag::FilePositionType), 5u);
        EXPECT_EQ(GetInfoFlag(r.info.Flags, DRInfoFlag::FileNameCodeType), 1u);
        EXPECT_TRUE(r.made);
    }
}

TEST(CDRNtfsLogFile, PageChecksRefuseDamagedHeadersAndEntryTables)
{
    using Patch = std::pair<size_t, std::vector<uint8_t>>;
    struct Case {
        const char* why;
        std::vector<Patch> patches;
        int length;
        int expected;
    };
    // Each case patches a blank record page and expects the check and the full parse to agree. In
    // the last case the tail of sector 7 at 7 * 512 + 510 = 4094 is rewritten, so it no longer
    // matches the page's sequence number. In the case before it, an offset field of 0x0FFF = 4095
    // with one entry would need byte 4096 for the two-byte number.
    const Case kCases[] = {
        {"valid page", {}, 4096, 0},
        {"page one byte short", {}, 4095, -1},
        {"not a record page", {{0, {'R', 'S', 'T', 'R'}}}, 4096, -1},
        // The number fits, but its eight entries would be read past the page.
        {"entry table past the page's end", {{4, {0xF5, 0x0F, 9, 0}}, {4085, {0x07, 0x00}}}, 4096, -1},
        {"sequence number at the last byte", {{4, {0xFF, 0x0F, 1, 0}}}, 4096, -1},
        {"torn sector", {{7 * 512 + 510, {0x08, 0x00}}}, 4096, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> page = LogRecordPage({});
        for (const Patch& patch : c.patches) {
            std::copy(patch.second.begin(), patch.second.end(), page.begin() + static_cast<long>(patch.first));
        }
        std::vector<uint8_t> copy = page;  // the check restores the page in place
        EXPECT_EQ(CheckLogSequenceLogPage(page.data(), c.length), c.expected);
        Records found;
        EXPECT_EQ(GetFileInfoFromLogPage(kBase, copy.data(), c.length, &found.list, 512), c.expected);
    }
    // A null page, or a null list for the results, is refused with -1 rather than read or written.
    EXPECT_EQ(CheckLogSequenceLogPage(nullptr, 4096), -1);
    std::vector<uint8_t> page = LogRecordPage({});
    EXPECT_EQ(GetFileInfoFromLogPage(kBase, page.data(), 4096, nullptr, 512), -1);
}

TEST(CDRNtfsLogFile, ValidPageGetsItsSectorTailsBack)
{
    std::vector<uint8_t> page = LogRecordPage({});
    // Update sequence entries 1 to 8 are set to 0x100 + i. After the check, byte 510 of sector i
    // holds the low byte, so sector 3 ends in 0x03.
    for (size_t i = 0; i < 8; ++i) PutLe16(page, kPageUsaOffset + 2 + 2 * i, static_cast<uint16_t>(0x100 + i));
    ASSERT_EQ(CheckLogSequenceLogPage(page.data(), 4096), 0);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(page[i * 512 + 510], i) << "sector " << i;
}

TEST(CDRNtfsLogFile, ImagesAreFoundOnlyWholeAndInsideThePage)
{
    const std::vector<uint8_t> image = LogRecordImage("delta", 50, 1, 5, 10);
    std::vector<uint8_t> out(1024);
    int offset = -1;
    struct Case {
        const char* why;
        size_t at;
        size_t imageBytes;  // bytes of the image placed
        int start;
        int expected;  // end of the image, or -1
    };
    // The image is 1024 bytes long. The result is the offset where a found image ends, as 3072 +
    // 1024 = 4096, or -1 when only part of an image lies in the page or it starts before the start
    // argument.
    const Case kCases[] = {
        {"at 4048: too close to the end to be an image", 4048, 48, 0, -1},
        {"a short image cut by the page's end", 3584, 512, 0, -1},
        {"a whole image that ends with the page", 3072, 1024, 0, 4096},
        {"an image before the start is passed over", 64, 1024, 128, -1},
        {"a start past the last place", 64, 1024, 4048, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> page(kPage, 0);
        // min caps the copy at the page's end, so the first two cases place only 48 and 512 bytes
        // of the image.
        std::copy_n(image.begin(), std::min(c.imageBytes, kPage - c.at), page.begin() + static_cast<long>(c.at));
        // Fill the rest so no zero run or marker ends it early.
        for (size_t i = c.at + c.imageBytes; i < kPage; ++i) page[i] = 0x5A;
        EXPECT_EQ(GetMftRecordFromLogPage(page.data(), 4096, out.data(), 1024, 0, c.start, 0, offset), c.expected);
    }
}

TEST(CDRNtfsLogFile, ASecondImageIsFoundAfterTheFirst)
{
    std::vector<uint8_t> page(kPage, 0);
    const std::vector<uint8_t> first = LogRecordImage("one", 60, 1, 5, 10);
    const std::vector<uint8_t> second = LogRecordImage("two", 61, 1, 5, 10);
    std::copy(first.begin(), first.end(), page.begin() + 512);
    std::copy(second.begin(), second.end(), page.begin() + 1536);
    std::vector<uint8_t> out(1024);
    int offset = -1;
    // Index 0 finds the image at 512, sets offset to its start and returns its end, 512 + 1024 =
    // 1536. Index 1 skips that image and returns the second one's end, 2560.
    EXPECT_EQ(GetMftRecordFromLogPage(page.data(), 4096, out.data(), 1024, 0, 0, 0, offset), 1536);
    EXPECT_EQ(offset, 512);
    EXPECT_EQ(GetMftRecordFromLogPage(page.data(), 4096, out.data(), 1024, 0, 0, 1, offset), 2560);
    EXPECT_EQ(offset, 1536);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), second);
    EXPECT_EQ(GetMftRecordFromLogPage(page.data(), 4096, out.data(), 1024, 0, 0, 2, offset), -1);
}

TEST(CDRNtfsLogFile, ImagesWithoutAUsableNameMakeNoRecord)
{
    // A file-name attribute of 65 zero bytes, an empty name and a null image are all refused with
    // -1.
    tagTestRecord r = MakeTestRecord();
    std::vector<uint8_t> shortName(65, 0);
    AddResident(r, kNtfsFileName, shortName);
    SealTestRecord(r);
    tagLOGFILEINFO record;
    EXPECT_EQ(GetFileInfoFromMftRecord(kBase, r.bytes.data(), 1024, 512, record), -1);
    std::vector<uint8_t> noName = LogRecordImage("", 70, 1, 5, 10);
    EXPECT_EQ(GetFileInfoFromMftRecord(kBase, noName.data(), 1024, 512, record), -1);
    EXPECT_EQ(GetFileInfoFromMftRecord(kBase, nullptr, 1024, 512, record), -1);
}

TEST(CDRNtfsLogFile, PageAddressesAreKeptWithinTheirList)
{
    const unsigned long long addresses[] = {100, 108, 116};
    CDRNtfsLogFile log(addresses, 3);
    // Indices outside 0 to count - 1 give -1 instead of reading past the list.
    EXPECT_EQ(log.GetPageBlockAddr(0), 100);
    EXPECT_EQ(log.GetPageBlockAddr(2), 116);
    EXPECT_EQ(log.GetPageBlockAddr(-1), -1);
    EXPECT_EQ(log.GetPageBlockAddr(3), -1);
    // A damaged page count does not make the list longer than a log file can be.
    const std::vector<unsigned long long> many(CDRNtfsLogFile::kMaxPages + 1, 8);
    CDRNtfsLogFile capped(many.data(), static_cast<int>(many.size()));
    EXPECT_EQ(capped.GetPageCount(), CDRNtfsLogFile::kMaxPages);
    // A null list counts as no pages whatever count is passed, so every index gives -1.
    CDRNtfsLogFile none(nullptr, 5);
    EXPECT_EQ(none.GetPageCount(), 0);
    EXPECT_EQ(none.GetPageBlockAddr(0), -1);
}

}  // namespace
}  // namespace NORV
