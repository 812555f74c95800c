/*
 * Checks CParserScanDriver as it walks a raw disk window by window. Registered parsers rate each
 * sector, and the accepted ones are run. A parser whose next read unit lies past the window is
 * parked and resumed in a later window. Fake file and boot parsers with 8-byte magics are
 * registered, fake files are placed on a zeroed disk, and after Scan the published records,
 * reports and stats are compared. The fixture checks that the static counts of live parsers and
 * their bytes are back at their starting values, so every parser the driver made, parked ones
 * included, must be released by the test's end.
 */
#include "CParserScanDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CFakeFileParser.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParser.h"
#include "FileParser/CDRFileParserMgr.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
// The window size the expectations assume; stopAfterWindows, window counts and boundary offsets
// all rest on it.
constexpr uint64_t kWindow = 64 * 1024;

const unsigned long long kFake = MakeFileTypeId("tvr");
// Same extension under variant 1, so the doubter parser gets its own type id.
const unsigned long long kDoubt = MakeFileTypeId("tvr", 1);
const unsigned long long kBoot = MakeFileTypeId("tvrboot");

using Registry = CDRRefPtr<CDRFileParserMgr>;

// Every fake magic is read as 8 bytes at offset 0, all at priority 0; the type is passed twice,
// once as the type and once as the last argument.
void RegisterFake(CDRFileParserMgr& registry, unsigned long long type, FileParserCreateFunc create, const char* magic)
{
    registry.RegisterFileParser(nullptr, 0, type, kFileSystemUnknown, create, 0, magic, 8, FILE_PARSER_PRIORITY_0,
                                type);
}

Registry FakeRegistry()
{
    Registry registry = Registry::Adopt(new CDRFileParserMgr());
    RegisterFake(*registry, kFake, CreateFakeFileParser, kFakeFileMagic);
    // The boot parser sits beside the file parser so the boot tests can use the same registry.
    RegisterFake(*registry, kBoot, CreateFakeBootParser, kFakeBootMagic);
    return registry;
}

struct tagPlaced {
    uint64_t offset;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Disk(uint64_t size, const std::vector<tagPlaced>& placed)
{
    std::vector<uint8_t> disk(size, 0);
    // Later placements overwrite earlier ones, and each must end within the disk's size.
    for (const tagPlaced& p : placed) std::copy(p.bytes.begin(), p.bytes.end(), disk.begin() + p.offset);
    return disk;
}

// Position (sector), size and name of each published record.
struct tagFound {
    unsigned long long sector;
    unsigned long long size;
    std::string name;
    bool operator==(const tagFound& o) const { return sector == o.sector && size == o.size && name == o.name; }
};

std::vector<tagFound> Found(const CParserScanDriver& driver)
{
    std::vector<tagFound> found;
    for (const CDRRefPtr<IDRFileInfo>& record : driver.Records()) {
        char name[64] = {};
        record->GetFileName(name, sizeof(name));
        // The name goes into the failure message so a wrong type points at its record.
        EXPECT_EQ(record->GetFileType(), 21u) << name;
        found.push_back({record->GetFilePosition(), record->GetFileSize(), name});
    }
    // Sorted by sector, so the checks do not depend on the order in which the driver publishes.
    std::sort(found.begin(), found.end(), [](const tagFound& a, const tagFound& b) { return a.sector < b.sector; });
    return found;
}

// Byte offset to the expected record name: 4096 gives "8.tvr".
std::string NameAt(uint64_t offset) { return std::to_string(offset / kSector) + ".tvr"; }

// Every parser the driver made is gone once it has scanned.
class CParserScanDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counts are process-wide, so each test compares against its own starting values
        // rather than zero.
        m_live = CDRFileParser::m_staticNums.load();
        m_bytes = CDRFileParser::m_staticMemorySize.load();
    }
    void TearDown() override
    {
        EXPECT_EQ(CDRFileParser::m_staticNums.load(), m_live);
        EXPECT_EQ(CDRFileParser::m_staticMemorySize.load(), m_bytes);
    }

private:
    long long m_live = 0;
    long long m_bytes = 0;
};

TEST_F(CParserScanDriverTest, CarvesFilesInsideAndAcrossWindows)
{
    // One file inside the first window, one that starts in the last sector
    // of a window, one over three windows, one right after another.
    const uint64_t lastOfWindow = 2 * kWindow - kSector;
    const std::vector<tagPlaced> files = {
        {8 * kSector, MakeFakeFile(16 * kSector)},
        {lastOfWindow, MakeFakeFile(10 * kSector)},
        {3 * kWindow + 7 * kSector, MakeFakeFile(200 * 1024)},
        {3 * kWindow + 7 * kSector + 200 * 1024, MakeFakeFile(3 * kSector)},
    };
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(Disk(8 * kWindow, files));
    Registry registry = FakeRegistry();
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();

    std::vector<tagFound> expected;
    for (const tagPlaced& file : files) {
        expected.push_back({file.offset / kSector, file.bytes.size(), NameAt(file.offset)});
    }
    EXPECT_EQ(Found(driver), expected);
    const CParserScanDriver::tagStats& stats = driver.Stats();
    EXPECT_EQ(stats.created, 4) << "every sector is carved once, also where windows overlap";
    EXPECT_EQ(stats.accepted, 4);
    // Files crossing a boundary park their parser; each parked parser is resumed, so none is left
    // to release.
    EXPECT_GT(stats.parked, 0);
    EXPECT_EQ(stats.resumed, stats.parked);
    EXPECT_EQ(stats.releasedParked, 0);
    EXPECT_EQ(stats.callbacksCalled, 0);
    EXPECT_FALSE(stats.windowCapHit);
    std::vector<unsigned long long> starts;
    for (const tagPlaced& file : files) starts.push_back(file.offset);
    // MarkedSectors is compared with the files' start offsets in bytes.
    EXPECT_EQ(driver.MarkedSectors(), starts);
}

TEST_F(CParserScanDriverTest, AnUnconfirmedEndIsReportedButNotPublished)
{
    // The file is made with false as its third argument; its parser ends with RUNNING | END, which
    // the driver reports but does not publish.
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(Disk(4 * kWindow, {{kSector, MakeFakeFile(20 * kSector, 4, false)}}));
    Registry registry = FakeRegistry();
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();
    EXPECT_TRUE(driver.Records().empty());
    ASSERT_EQ(driver.Reports().size(), 1u);
    EXPECT_EQ(driver.Reports()[0].status, PARSER_STAT_RUNNING | PARSER_STAT_END);
    EXPECT_EQ(driver.Reports()[0].fileType, kFake);
    EXPECT_EQ(driver.Reports()[0].startOffset, kSector);
}

TEST_F(CParserScanDriverTest, LaterCandidatesMustBeAsConfidentAsTheLastAccepted)
{
    struct Case {
        const char* why;
        bool doubterFirst;
        int confidence;
        std::vector<unsigned long long> reported;
    };
    // Registration order sets which parser rates the sector first. A fake at level 3 shuts out the
    // doubter registered after it. With the doubter first, a surer fake after it is accepted too.
    // Level 0 clears no bar, and level 1 keeps only the fake.
    const Case cases[] = {
        {"a less confident candidate after a sure one is rejected", false, 3, {kFake}},
        {"a surer candidate after a less confident one is accepted too", true, 3, {kDoubt, kFake}},
        {"a level of 0 is rejected", false, 0, {}},
        {"level 1 clears the starting bar", false, 1, {kFake}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Registry registry = Registry::Adopt(new CDRFileParserMgr());
        if (c.doubterFirst) RegisterFake(*registry, kDoubt, CreateFakeFileParserDoubter, kFakeFileMagic);
        RegisterFake(*registry, kFake, CreateFakeFileParser, kFakeFileMagic);
        if (!c.doubterFirst) RegisterFake(*registry, kDoubt, CreateFakeFileParserDoubter, kFakeFileMagic);
        CDRRefPtr<IDRFileSystem> disk =
            MakeRawDisk(Disk(2 * kWindow, {{4 * kSector, MakeFakeFile(8 * kSector, c.confidence)}}));
        CParserScanDriver driver(*registry, *disk);
        driver.Scan();
        std::vector<unsigned long long> reported;
        for (const CParserScanDriver::tagReport& report : driver.Reports()) reported.push_back(report.fileType);
        std::sort(reported.begin(), reported.end());
        std::vector<unsigned long long> expected = c.reported;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reported, expected);
        // Both parsers are created for the sector in every case, whatever is accepted.
        EXPECT_EQ(driver.Stats().created, 2);
    }
}

TEST_F(CParserScanDriverTest, ABootSectorRepeatedByTheSectorBeforeIsDropped)
{
    std::vector<uint8_t> boot(kSector, 0x11);
    std::memcpy(boot.data(), kFakeBootMagic, 8);
    std::vector<uint8_t> twice(boot);
    // Two identical boot sectors in a row: the second repeats the sector before it and is dropped,
    // while the first is kept.
    twice.insert(twice.end(), boot.begin(), boot.end());
    // Here the second copy is the first sector of the third window, byte 131072.
    const uint64_t acrossWindows = 2 * kWindow - kSector;
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(Disk(4 * kWindow, {{10 * kSector, twice}, {acrossWindows, twice}}));
    Registry registry = FakeRegistry();
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();
    std::vector<unsigned long long> started;
    for (const CParserScanDriver::tagReport& report : driver.Reports()) {
        EXPECT_EQ(report.kind, FILE_PARSER_TYPE_BOOT);
        EXPECT_EQ(report.status, PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
        started.push_back(report.startOffset);
    }
    EXPECT_EQ(started, (std::vector<unsigned long long>{10 * kSector, acrossWindows}));
    EXPECT_EQ(driver.Stats().bootsDropped, 2) << "also where the copy before lies in the previous window";
    EXPECT_TRUE(driver.Records().empty()) << "boot parsers publish no carved file";
}

TEST_F(CParserScanDriverTest, AParserAskingForTheNextBufferGoesOnFromTheBackList)
{
    CDRRefPtr<IDRFileSystem> disk =
        MakeRawDisk(Disk(2 * kWindow, {{2 * kSector, MakeFakeFile(12 * kSector, 4, true, true)}}));
    Registry registry = FakeRegistry();
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();
    EXPECT_EQ(driver.Stats().backListed, 1);
    EXPECT_EQ(Found(driver), (std::vector<tagFound>{{2, 12 * kSector, NameAt(2 * kSector)}}));
}

TEST_F(CParserScanDriverTest, AStopEndsRunningParsersAndDropsParkedOnes)
{
    struct Case {
        const char* why;
        int passes;
        int reports;
        int released;
    };
    const Case cases[] = {
        // Without a pass the accepted parsers are still in the run list.
        {"running parsers end unconfirmed", 0, 2, 0},
        // The large file waits for the next window, the small one is done.
        {"a parked parser is released without its record", 4096, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CParserScanDriver::tagOptions options;
        // The stop comes after one window, and the pass count decides whether the parsers got to
        // run inside it.
        options.stopAfterWindows = 1;
        options.passesPerWindow = c.passes;
        CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(
            Disk(4 * kWindow, {{kSector, MakeFakeFile(4 * kSector)}, {20 * kSector, MakeFakeFile(100 * 1024)}}));
        Registry registry = FakeRegistry();
        CParserScanDriver driver(*registry, *disk, options);
        driver.Scan();
        EXPECT_TRUE(driver.Stats().stopped);
        EXPECT_EQ(static_cast<int>(driver.Reports().size()), c.reports);
        EXPECT_EQ(driver.Stats().releasedParked, c.released);
        if (c.passes == 0) {
            for (const CParserScanDriver::tagReport& report : driver.Reports()) {
                // Ended by the stop, these parsers carry END alone, without RUNNING.
                EXPECT_EQ(report.status, PARSER_STAT_END);
            }
            EXPECT_TRUE(driver.Records().empty());
        } else {
            EXPECT_EQ(Found(driver), (std::vector<tagFound>{{1, 4 * kSector, NameAt(kSector)}}));
        }
    }
}

TEST_F(CParserScanDriverTest, TheNextWindowStartsWhereAParkedParserWaits)
{
    // The file's first step needs a read unit past the first window: the
    // second window starts at the file, before the scan position, and
    // carving goes on from the scan position inside it.
    const uint64_t start = kWindow - 3 * kSector;
    CParserScanDriver::tagOptions options;
    // Two windows are enough, since the second starts back at 64000 and still reaches the next
    // file at 66048.
    options.stopAfterWindows = 2;
    const std::vector<tagPlaced> files = {{start, MakeFakeFile(10 * kSector)},
                                          {kWindow + kSector, MakeFakeFile(2 * kSector)}};
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(Disk(4 * kWindow, files));
    Registry registry = FakeRegistry();
    CParserScanDriver driver(*registry, *disk, options);
    driver.Scan();
    EXPECT_EQ(Found(driver), (std::vector<tagFound>{{start / kSector, 10 * kSector, NameAt(start)},
                                                    {kWindow / kSector + 1, 2 * kSector, NameAt(kWindow + kSector)}}));
    EXPECT_EQ(driver.Stats().parked, 1);
    // The rewound window must not create a second parser for the file it starts at: two files, two
    // parsers.
    EXPECT_EQ(driver.Stats().created, 2);
}

TEST_F(CParserScanDriverTest, AFileRunningOffTheDiskIsNeverPublished)
{
    // The last steps need a read unit past the disk's end: the parser waits
    // for a window that never comes.
    std::vector<uint8_t> file = MakeFakeFile(8 * kSector);
    // The disk is a single window and the file fills its last eight sectors, so no later window
    // exists to resume the parser.
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(Disk(kWindow, {{kWindow - 8 * kSector, file}}));
    Registry registry = FakeRegistry();
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();
    EXPECT_TRUE(driver.Records().empty());
    EXPECT_EQ(driver.Stats().releasedParked, 1);
    EXPECT_FALSE(driver.Stats().windowCapHit);
}

TEST_F(CParserScanDriverTest, ScansOnlyTheRangeItIsGiven)
{
    const std::vector<tagPlaced> files = {{kSector, MakeFakeFile(8 * kSector)},
                                          {2 * kWindow, MakeFakeFile(8 * kSector)}};
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(Disk(4 * kWindow, files));
    Registry registry = FakeRegistry();
    CParserScanDriver driver(*registry, *disk);
    // Scanning from 65536 skips the file at sector 1 and finds the one at 131072.
    driver.Scan(kWindow, 4 * kWindow);
    EXPECT_EQ(Found(driver), (std::vector<tagFound>{{2 * kWindow / kSector, 8 * kSector, NameAt(2 * kWindow)}}));

    CParserScanDriver past(*registry, *disk);
    // An end far past the disk is cut at the disk's end, giving four windows and both files.
    past.Scan(0, ~0ull);
    EXPECT_EQ(Found(past).size(), 2u);
    EXPECT_EQ(past.Stats().windows, 4) << "the range ends with the disk";
}

}  // namespace
}  // namespace NORV
