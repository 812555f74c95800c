#include "FileParser/CDRContentFileParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserJpg.h"
#include "FileParser/IDRShareMemory.h"

namespace NORV {
namespace {

// The family's walk, driven by hand through one member (JPEG).
class CDRContentFileParserTest : public ::testing::Test {
protected:
    CDRRefPtr<IDRFileParser> Parser(unsigned long long startOffset)
    {
        tagFILE_PARSER_PARA para{startOffset, MakeFileTypeId("jpg"), nullptr, nullptr, nullptr};
        return CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserJpg(&para));
    }
    // A window over the disk's first `length` bytes, all of them by default.
    CDRRefPtr<IDRShareMemory> Window(const std::vector<uint8_t>& bytes, unsigned int bytesPerSector = 512,
                                     size_t length = 0)
    {
        m_disk = MakeRawDisk(bytes, bytesPerSector);
        const int size = static_cast<int>(length ? length : bytes.size());
        return CDRRefPtr<IDRShareMemory>::Adopt(m_disk->GetShareMemory(0, size, 0));
    }
    static IDRFileInfo* Record(IDRFileParser& parser, CDRRefPtr<IDRUnknown>& holder)
    {
        holder = CDRRefPtr<IDRUnknown>::Adopt(parser.GetFileInfo());
        return dynamic_cast<IDRFileInfo*>(holder.Get());
    }
    CDRRefPtr<IDRFileSystem> m_disk;
};

TEST_F(CDRContentFileParserTest, ATagInTheWindowsLastReadUnitWaitsForTheNextWindow)
{
    std::vector<uint8_t> bytes(16384, 0);
    Place(bytes, 7168, ReadFixture("jfif.jpg"));
    CDRRefPtr<IDRShareMemory> window = Window(bytes, 512, 8192);
    CDRRefPtr<IDRFileParser> parser = Parser(7168);
    ASSERT_TRUE(parser->UpdateParserBuffer(window.Get(), 7168));
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    unsigned long long offset = 0, end = 0, unit = 0;
    ASSERT_TRUE(parser->GetNextOffsetNeedBufferSize(m_disk.Get(), offset, end, unit, 0));
    EXPECT_EQ(offset, 7168u) << "the parse starts again at the tag";
    CDRRefPtr<IDRUnknown> holder;
    EXPECT_EQ(Record(*parser, holder)->GetFileType(), 22u);
}

TEST_F(CDRContentFileParserTest, AWindowThatEndsTheDiskIsWalkedToItsEndWithoutWaiting)
{
    // The disk's end is known from the window's device before any parking.
    std::vector<uint8_t> bytes(8192, 0);
    const std::vector<uint8_t> jfif = ReadFixture("jfif.jpg");
    Place(bytes, 7168, jfif);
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
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
    CDRRefPtr<IDRUnknown> holder;
    IDRFileInfo* record = Record(*parser, holder);
    EXPECT_EQ(record->GetFileType(), 21u);
    EXPECT_EQ(record->GetFileSize(), jfif.size());
    char name[32] = {};
    record->GetFileName(name, sizeof(name));
    EXPECT_STREQ(name, "IMG_0.jpg");
    unsigned long long a = 7, b = 9;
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

TEST_F(CDRContentFileParserTest, AFactoryGivenNoRecordMakesNothing)
{
    EXPECT_EQ(CreateFileParserJpg(nullptr), nullptr);
}

TEST_F(CDRContentFileParserTest, WaitsWithoutAWindow)
{
    CDRRefPtr<IDRFileParser> parser = Parser(0);
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    unsigned long long offset = 0, end = 0, unit = 0;
    EXPECT_FALSE(parser->GetNextOffsetNeedBufferSize(nullptr, offset, end, unit, 0));
}

}  // namespace
}  // namespace NORV
