/*
 * Drives the content parsers' shared walk by hand, mostly through the JPEG parser.
 * UpdateParserBuffer hands a parser a window of bytes, and StartParse walks it and answers status
 * flags. GetNextOffsetNeedBufferSize then says where to resume, and GetFileInfo gives the record.
 * The cases cover a tag near a window's end, a window that ends the disk, a parser with no window,
 * a stopped parser, and one asked again after it ended. Further cases cover walks that reach the
 * JPEG, MP3 and GIF size caps and steps that land past the disk's end.
 */
#include "FileParser/CDRContentFileParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserGif.h"
#include "FileParser/CDRFileParserJpg.h"
#include "FileParser/CDRFileParserMp3.h"
#include "FileParser/CDRFileParserZip.h"
#include "FileParser/IDRShareMemory.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

// The family's walk, driven by hand through one member (JPEG).
class CDRContentFileParserTest : public ::testing::Test {
protected:
    // Adopt takes over the reference the factory returns, so the parser is released with the
    // CDRRefPtr.
    CDRRefPtr<IDRFileParser> Parser(unsigned long long startOffset)
    {
        tagFILE_PARSER_PARA para{startOffset, MakeFileTypeId("jpg"), nullptr, nullptr, nullptr};
        return CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserJpg(&para));
    }
    // A window over the disk's first `length` bytes, all of them by default.
    CDRRefPtr<IDRShareMemory> Window(const std::vector<uint8_t>& bytes, unsigned int bytesPerSector = 512,
                                     size_t length = 0)
    {
        // Each call replaces m_disk, so a test can hand that same disk to
        // GetNextOffsetNeedBufferSize later.
        m_disk = MakeRawDisk(bytes, bytesPerSector);
        // A length of 0 means the whole vector: a 16384-byte disk with length 8192 gives a window
        // over its first half only.
        const int size = static_cast<int>(length ? length : bytes.size());
        return CDRRefPtr<IDRShareMemory>::Adopt(m_disk->GetShareMemory(0, size, 0));
    }
    static IDRFileInfo* Record(IDRFileParser& parser, CDRRefPtr<IDRUnknown>& holder)
    {
        // The record is owned by holder, so the raw pointer returned stays valid only while the
        // caller's holder does; the dynamic_cast yields null for anything that is not an
        // IDRFileInfo.
        holder = CDRRefPtr<IDRUnknown>::Adopt(parser.GetFileInfo());
        return dynamic_cast<IDRFileInfo*>(holder.Get());
    }
    CDRRefPtr<IDRFileSystem> m_disk;
};

TEST_F(CDRContentFileParserTest, ATagInTheWindowsLastReadUnitWaitsForTheNextWindow)
{
    std::vector<uint8_t> bytes(16384, 0);
    Place(bytes, 7168, ReadFixture("jfif.jpg"));
    // The window ends at 8192 while the disk runs on to 16384, and the JPEG at 7168 starts 1024
    // bytes before the window's end.
    CDRRefPtr<IDRShareMemory> window = Window(bytes, 512, 8192);
    CDRRefPtr<IDRFileParser> parser = Parser(7168);
    ASSERT_TRUE(parser->UpdateParserBuffer(window.Get(), 7168));
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    unsigned long long offset = 0, end = 0, unit = 0;
    ASSERT_TRUE(parser->GetNextOffsetNeedBufferSize(m_disk.Get(), offset, end, unit, 0));
    EXPECT_EQ(offset, 7168u) << "the parse starts again at the tag";
    CDRRefPtr<IDRUnknown> holder;
    // The record carries type 22, as a stopped parse's does, not the 21 of a completed one.
    EXPECT_EQ(Record(*parser, holder)->GetFileType(), 22u);
}

TEST_F(CDRContentFileParserTest, AWindowThatEndsTheDiskIsWalkedToItsEndWithoutWaiting)
{
    // The disk's end is known from the window's device before any parking.
    std::vector<uint8_t> bytes(8192, 0);
    const std::vector<uint8_t> jfif = ReadFixture("jfif.jpg");
    Place(bytes, 7168, jfif);
    // Here the window covers the whole 8192-byte disk, so the parser can finish the file without
    // asking for more.
    CDRRefPtr<IDRShareMemory> window = Window(bytes);
    CDRRefPtr<IDRFileParser> parser = Parser(7168);
    ASSERT_TRUE(parser->UpdateParserBuffer(window.Get(), 7168));
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
    CDRRefPtr<IDRUnknown> holder;
    EXPECT_EQ(Record(*parser, holder)->GetFileSize(), jfif.size());
}

TEST_F(CDRContentFileParserTest, KeepsItsWindowWhenHandedNone)
{
    CDRRefPtr<IDRShareMemory> window = Window(std::vector<uint8_t>(8192, 0));
    CDRRefPtr<IDRFileParser> parser = Parser(0);
    ASSERT_TRUE(parser->UpdateParserBuffer(window.Get(), 0));
    // A null window is refused and the earlier one kept; GetShareBuffer hands out a new reference
    // to it.
    EXPECT_FALSE(parser->UpdateParserBuffer(nullptr, 0));
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(parser->GetShareBuffer());
    EXPECT_EQ(held.Get(), static_cast<IDRUnknown*>(window.Get()));
}

TEST_F(CDRContentFileParserTest, AnEndedParserAnswersTheSameAndKeepsItsRecord)
{
    std::vector<uint8_t> bytes(16384, 0);
    const std::vector<uint8_t> jfif = ReadFixture("jfif.jpg");
    Place(bytes, 0, jfif);
    CDRRefPtr<IDRShareMemory> window = Window(bytes);
    CDRRefPtr<IDRFileParser> parser = Parser(0);
    ASSERT_TRUE(parser->UpdateParserBuffer(window.Get(), 0));
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
    // A second StartParse after completion gives the same status rather than walking again.
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
    CDRRefPtr<IDRUnknown> holder;
    IDRFileInfo* record = Record(*parser, holder);
    EXPECT_EQ(record->GetFileType(), 21u);
    EXPECT_EQ(record->GetFileSize(), jfif.size());
    char name[32] = {};
    record->GetFileName(name, sizeof(name));
    EXPECT_STREQ(name, "IMG_0.jpg");
    unsigned long long a = 7, b = 9;
    // The two arguments still add up to 16 after the call.
    EXPECT_EQ(parser->GetConfirmOffset(a, b), ~0ull);
    EXPECT_EQ(a + b, 16u);
    EXPECT_EQ(parser->GetSector2Offset(3), ~0ull);
    EXPECT_EQ(parser->GetFileSystemType(), 254);
}

TEST_F(CDRContentFileParserTest, AStoppedParseIsNotConfirmed)
{
    std::vector<uint8_t> bytes(16384, 0);
    Place(bytes, 0, ReadFixture("jfif.jpg"));
    struct Case {
        const char* why;
        unsigned int bytesPerSector;
        bool stop;
        int expected;
    };
    // Without RUNNING: a parser stopped before its start answers END alone.
    const Case cases[] = {
        {"stopped", 512, true, PARSER_STAT_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRShareMemory> window = Window(bytes, c.bytesPerSector);
        CDRRefPtr<IDRFileParser> parser = Parser(0);
        ASSERT_TRUE(parser->UpdateParserBuffer(window.Get(), 0));
        if (c.stop) parser->StopParse();
        EXPECT_EQ(parser->StartParse(), c.expected);
        CDRRefPtr<IDRUnknown> holder;
        EXPECT_EQ(Record(*parser, holder)->GetFileType(), 22u);
    }
}

// A parser that starts its walk as one that has found `foundBytes` already:
// the walk meets its cap without a disk of that size.
template <class Parser>
class CWalkedFar : public Parser {
public:
    CWalkedFar(const tagFILE_PARSER_PARA& para, unsigned long long foundBytes) : Parser(para)
    {
        // m_fileSize is the parser's count of bytes found so far; setting it here lets the walk
        // meet kMaxFileSize without a disk that large.
        this->m_fileSize = foundBytes;
    }
};

template <class Parser>
CDRRefPtr<IDRFileParser> WalkedFar(const char* ext, unsigned long long foundBytes)
{
    tagFILE_PARSER_PARA para{0, MakeFileTypeId(ext), nullptr, nullptr, nullptr};
    // The parser is built with new and adopted, so the CDRRefPtr owns it.
    return CDRRefPtr<IDRFileParser>::Adopt(new CWalkedFar<Parser>(para, foundBytes));
}

TEST_F(CDRContentFileParserTest, AWalkThatReachesItsCapHasNoConfirmedEnd)
{
    constexpr unsigned long long jpegCap = CDRFileParserJpg::kMaxFileSize;
    constexpr unsigned long long mp3Cap = CDRFileParserMp3::kMaxFileSize;
    constexpr unsigned long long gifCap = CDRFileParserGif::kMaxFileSize;
    struct Case {
        const char* why;
        CDRRefPtr<IDRFileParser> parser;
        const char* fixture;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"JPEG, the start-of-image marker reaches the cap", WalkedFar<CDRFileParserJpg>("jpg", jpegCap - 1),
         "jfif.jpg", PARSER_STAT_END},
        {"JPEG at the cap before any step", WalkedFar<CDRFileParserJpg>("jpg", jpegCap), "jfif.jpg",
         PARSER_STAT_END},
        {"JPEG below the cap", WalkedFar<CDRFileParserJpg>("jpg", jpegCap - 4096), "jfif.jpg",
         PARSER_STAT_COMPLETE},
        {"MP3, a tag passes the cap", WalkedFar<CDRFileParserMp3>("mp3", mp3Cap - 5), "id3v24.mp3",
         PARSER_STAT_END},
        {"MP3 past the cap before any step", WalkedFar<CDRFileParserMp3>("mp3", mp3Cap + 1), "id3v24.mp3",
         PARSER_STAT_END},
        {"GIF, the header reaches the cap", WalkedFar<CDRFileParserGif>("gif", gifCap - 10), "gif89a.gif",
         PARSER_STAT_END},
        {"GIF below the cap", WalkedFar<CDRFileParserGif>("gif", gifCap - 4096), "gif89a.gif",
         PARSER_STAT_COMPLETE},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes(16384, 0);
        Place(bytes, 0, ReadFixture(c.fixture));
        // A window of no known disk: nothing but the cap ends these walks.
        CDRRefPtr<IDRShareMemory> window =
            CDRRefPtr<IDRShareMemory>::Adopt(CreateShareMemory(0, static_cast<int>(bytes.size()), 0, 0));
        void* buffer = nullptr;
        window->GetBuffer(buffer);
        // The window's buffer is filled by hand and its sector size set, standing in for a disk
        // read.
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(buffer));
        window->SetBytesPerSector(512);
        ASSERT_TRUE(c.parser->UpdateParserBuffer(window.Get(), 0));
        // Every walk here reports RUNNING together with END at the cap or COMPLETE below it.
        EXPECT_EQ(c.parser->StartParse(), PARSER_STAT_RUNNING | c.expected);
    }
}

// A step that lands past the disk's end ends the walk there, unconfirmed,
// whether the window at hand reaches the disk's end or the parser waits
// for one; no parser is left waiting for bytes that never come.
TEST_F(CDRContentFileParserTest, AStepPastTheDisksEndEndsTheWalkThere)
{
    // A GIF whose data sub-blocks of 255 bytes run on past the disk's end.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 8};
    // Padding with 0xFF makes every block length read 255, so each step jumps 256 bytes and the
    // steps go on past the 1024 bytes that were laid down.
    gif.resize(2 * kSector, 0xFF);
    // A ZIP entry whose data size runs a megabyte past a disk of two windows.
    std::vector<uint8_t> zip(kSector, 0x33);
    const uint8_t local[] = {'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0};
    std::copy(local, local + sizeof(local), zip.begin());
    // Zeroes bytes 22 to 29, the eight bytes after the 22-byte header, which the 0x33 fill would
    // otherwise set.
    std::fill(zip.begin() + 22, zip.begin() + 30, 0);
    struct Case {
        const char* why;
        tagParserRow row;
        // A reference to gif or zip, both of which outlive the cases array.
        const std::vector<uint8_t>& file;
        uint64_t offset;
    };
    const uint64_t diskBytes = 2 * kWindow;
    // clang-format off
    const Case cases[] = {
        {"GIF in the disk's last two sectors", {MakeFileTypeId("gif"), CreateFileParserGif, 0, "GIF8"}, gif,
         diskBytes - 2 * kSector},
        {"GIF from a window's last sector to the disk's end, a sector on",
         {MakeFileTypeId("gif"), CreateFileParserGif, 0, "GIF8"}, gif, kWindow - kSector},
        {"ZIP in the first window", {MakeFileTypeId("zip"), CreateFileParserZip, 0, "PK\x03\x04"}, zip, kSector},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // For the straddling GIF the disk is kWindow + kSector = 66048 bytes, so the GIF's second
        // sector is the disk's last; other cases use two windows, 131072 bytes.
        std::vector<uint8_t> bytes(c.offset == kWindow - kSector ? kWindow + kSector : diskBytes, 0);
        Place(bytes, c.offset, c.file);
        // Reports the one parser's final status and how many records it produced.
        const tagOnlyParserEnd end = CarveWithOneParser(*MakeRegistry({c.row}), bytes);
        EXPECT_EQ(end.status, PARSER_STAT_RUNNING | PARSER_STAT_END);
        EXPECT_EQ(end.records, 0u);
    }
}

TEST_F(CDRContentFileParserTest, AFactoryGivenNoRecordMakesNothing)
{
    // A null parameter record gives a null parser rather than one with defaults.
    EXPECT_EQ(CreateFileParserJpg(nullptr), nullptr);
}

TEST_F(CDRContentFileParserTest, WaitsWithoutAWindow)
{
    CDRRefPtr<IDRFileParser> parser = Parser(0);
    // With no window the parser asks for data, and with no disk it cannot say where that data
    // lies.
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    unsigned long long offset = 0, end = 0, unit = 0;
    EXPECT_FALSE(parser->GetNextOffsetNeedBufferSize(nullptr, offset, end, unit, 0));
}

}  // namespace
}  // namespace NORV
