/*
 * Runs a scan parser thread with fake parsers over a small disk in memory, handing it windows of
 * sectors one at a time. The tests check which candidate parsers end, which sectors are marked as
 * parser starts, how a parser waits for bytes beyond its window, and how far the carving position
 * moves. CParserThreadRun owns the disk, a carve-type deep scan and the thread, and each Install
 * blocks until its window is carved and the thread is idle. Parsers report their end through
 * RecordEnded, which appends to a global list under a mutex, and each test filters that list by
 * format type.
 */
#include "Scaner/CDRScanParserThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "CFakeFileParser.h"
#include "CParserScanDriver.h"
#include "DeepScanRun.h"
#include "FileInfo/IDRFileInfo.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/IDRScanner.h"

using namespace NORV;

namespace {

// Sector size used to turn sector numbers into byte offsets for both the disk buffers and the
// windows.
constexpr unsigned long long kSector = 512;
// One ended parser: its format type, the position and size of its record, and its parser status
// bits.
struct tagEnded {
    unsigned long long type;
    unsigned long long startSector;
    unsigned long long size;
    int status;
};

// RecordEnded runs on the parser thread while the test reads the list on its own thread, so both
// sides take this lock.
std::mutex g_endedLock;
std::vector<tagEnded> g_ended;

// The status callback: what the orchestrator would be told.
int RecordEnded(void*, IDRUnknown* object)
{
    // Objects that are not parsers are refused with -1; a parser without a file info record is
    // logged with position ~0 and size 0.
    IDRFileParser* parser = dynamic_cast<IDRFileParser*>(object);
    if (!parser) return -1;
    CDRRefPtr<IDRUnknown> info = CDRRefPtr<IDRUnknown>::Adopt(parser->GetFileInfo());
    IDRFileInfo* record = dynamic_cast<IDRFileInfo*>(info.Get());
    std::lock_guard<std::mutex> lock(g_endedLock);
    g_ended.push_back({parser->GetFileFormatType(), record ? record->GetFilePosition() : ~0ull,
                       record ? record->GetFileSize() : 0, parser->GetParserStat()});
    return 0;
}

// A parser thread over a disk in memory, fed windows by hand.
class CParserThreadRun {
public:
    // The members are built in order: the disk, then the scan that reads it, then the thread that
    // takes the scan's share buffer. Clearing the global list here means each run sees only its
    // own parsers.
    explicit CParserThreadRun(std::vector<uint8_t> bytes)
        : m_disk(MakeRawDisk(std::move(bytes))),
          m_scan(CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(m_disk.Get(), nullptr, nullptr, kScanTypeCarve))),
          m_thread(CDRRefPtr<CDRScanParserThread>::Adopt(
              CreateScanParserThread(m_scan.Get(), &CDRDeepScan::GetShareBuffer, &RecordEnded)))
    {
        std::lock_guard<std::mutex> lock(g_endedLock);
        g_ended.clear();
    }
    ~CParserThreadRun()
    {
        // The thread is stopped and waited for in the destructor body, so it has ended before the
        // scan and disk members are released.
        m_thread->StopTask();
        m_thread->WaitEnded();
    }

    // Installs the window [firstSector, firstSector + sectors) and waits until it is carved and every parser rests.
    CDRRefPtr<IDRShareMemory> Install(unsigned long long firstSector, unsigned long long sectors)
    {
        CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(
            m_disk->GetShareMemory(firstSector * kSector, static_cast<int>(sectors * kSector), 0));
        EXPECT_TRUE(window);
        m_thread->UpdateParserBuffer(window.Get(), firstSector * kSector, nullptr, ~0ull);
        // WaitParser and then WaitIdle make Install synchronous; if WaitIdle reports failure, the
        // expectation fails but the window is still returned.
        m_thread->WaitParser(~0u);
        EXPECT_TRUE(m_thread->WaitIdle(60000));
        return window;
    }
    int Count(eFileParserList list) { return m_thread->GetNumParsers(list); }
    unsigned long long Position() { return m_scan->GetCarvingPosition(); }

    // Copies the matching entries while holding the lock, so the caller gets a snapshot that later
    // callbacks cannot change.
    static std::vector<tagEnded> Ended(unsigned long long type)
    {
        std::lock_guard<std::mutex> lock(g_endedLock);
        std::vector<tagEnded> found;
        std::copy_if(g_ended.begin(), g_ended.end(), std::back_inserter(found),
                     [&](const tagEnded& e) { return e.type == type; });
        return found;
    }

private:
    CDRRefPtr<IDRFileSystem> m_disk;
    CDRRefPtr<CDRDeepScan> m_scan;
    CDRRefPtr<CDRScanParserThread> m_thread;
};

std::vector<uint8_t> Disk(unsigned long long sectors) { return std::vector<uint8_t>(sectors * kSector, 0); }

// Copies the bytes to the sector's byte offset; the caller must keep them within the disk.
void Put(std::vector<uint8_t>& disk, unsigned long long sector, const std::vector<uint8_t>& bytes)
{
    std::copy(bytes.begin(), bytes.end(), disk.begin() + static_cast<std::ptrdiff_t>(sector * kSector));
}

// The sector is filled with the given byte after the first 8 bytes, which hold the fake boot
// magic, so sectors with different fills differ while equal fills repeat exactly.
std::vector<uint8_t> BootSector(uint8_t fill)
{
    std::vector<uint8_t> sector(kSector, fill);
    std::memcpy(sector.data(), kFakeBootMagic, 8);
    return sector;
}

TEST(CDRScanParserThreadTest, AWeakerCandidateAfterAStrongerOneIsDropped)
{
    UseFakeParsers();
    std::vector<uint8_t> disk = Disk(64);
    // One fake file at sector 4 gives rise to three candidate types; the rows expect ended counts
    // of 1, 1 and 0 for them, in order.
    Put(disk, 4, MakeFakeFile(4 * kSector, 4));
    CParserThreadRun run(disk);
    run.Install(0, 64);
    struct tagCase {
        const char* why;
        unsigned long long type;
        size_t ended;
    };
    const tagCase cases[] = {
        {"the first candidate sets the bar", kFakeDoubtType, 1},
        {"a stronger one passes it", kFakeType, 1},
        {"a weaker one after it is dropped", kFakeDoubtAgainType, 0},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CParserThreadRun::Ended(c.type).size(), c.ended);
    }
}

TEST(CDRScanParserThreadTest, OnlySectorsWhereAParserStartedAreMarked)
{
    UseFakeParsers();
    std::vector<uint8_t> disk = Disk(32);
    // Only sector 3, where the fake file begins, may be marked; the file's second sector and all
    // the empty sectors must not be.
    Put(disk, 3, MakeFakeFile(2 * kSector, 4));
    CParserThreadRun run(disk);
    CDRRefPtr<IDRShareMemory> window = run.Install(0, 32);
    for (unsigned long long sector = 0; sector < 32; ++sector) {
        SCOPED_TRACE(sector);
        EXPECT_EQ(window->GetHaveParser(sector * kSector), sector == 3 ? 1 : 0);
    }
}

TEST(CDRScanParserThreadTest, ABootSectorRepeatingTheAdjacentSectorBeforeItIsDropped)
{
    UseFakeParsers();
    std::vector<uint8_t> disk = Disk(64);
    Put(disk, 10, BootSector(1));
    Put(disk, 11, BootSector(1));  // repeats sector 10
    Put(disk, 20, BootSector(2));
    Put(disk, 22, BootSector(2));  // same bytes, but sector 21 lies between
    Put(disk, 31, BootSector(3));  // last sector of the first window
    Put(disk, 32, BootSector(3));  // repeats it at the start of the second
    CParserThreadRun run(disk);
    CDRRefPtr<IDRShareMemory> first = run.Install(0, 32);
    CDRRefPtr<IDRShareMemory> second = run.Install(32, 32);
    std::vector<unsigned long long> started;
    for (unsigned long long sector = 0; sector < 64; ++sector) {
        IDRShareMemory& window = sector < 32 ? *first : *second;
        if (window.GetHaveParser((sector % 32) * kSector)) started.push_back(sector);
    }
    // Sector 11 repeats sector 10 and is dropped. Sector 22 has the same bytes as 20 but is not
    // next to it, so it stays. Sector 32 repeats sector 31 across the window boundary and is still
    // dropped, so the comparison spans windows.
    EXPECT_EQ(started, (std::vector<unsigned long long>{10, 20, 22, 31}));
    // Each marked start must give exactly one ended boot parser.
    EXPECT_EQ(CParserThreadRun::Ended(kFakeBootType).size(), started.size());
}

TEST(CDRScanParserThreadTest, AParserWaitsForBytesOutsideItsWindowAndEndsWhenAWindowHoldsThem)
{
    UseFakeParsers();
    std::vector<uint8_t> disk = Disk(64);
    Put(disk, 4, MakeFakeFile(8 * kSector, 4));  // sectors 4 to 11
    CParserThreadRun run(disk);
    // The file runs from sector 4 to 11, but this window ends at sector 8, so the parser cannot
    // finish inside it.
    run.Install(0, 8);
    EXPECT_TRUE(CParserThreadRun::Ended(kFakeType).empty());
    EXPECT_EQ(run.Count(kParserListWait), 2) << "the plain parser and the doubter wait";
    // A window pulled down to the parsers' need, which also carries the carving on.
    run.Install(4, 16);
    const std::vector<tagEnded> ended = CParserThreadRun::Ended(kFakeType);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].size, 8 * kSector);
    EXPECT_TRUE(ended[0].status & PARSER_STAT_COMPLETE);
    EXPECT_EQ(run.Count(kParserListWait), 0);
}

TEST(CDRScanParserThreadTest, TheCarvingPositionFollowsTheWindows)
{
    UseFakeParsers();
    struct tagCase {
        const char* why;
        unsigned long long firstSector;
        unsigned long long sectors;
        unsigned long long positionAfter;  // sectors
    };
    const tagCase cases[] = {
        {"a window not larger than one cluster is not carved", 0, 1, 0},
        {"a carved window moves the position to its end", 0, 8, 8},
        {"a window left behind moves it on by exactly one sector", 0, 8, 9},
    };
    std::vector<uint8_t> disk = Disk(16);
    Put(disk, 0, MakeFakeFile(kSector, 4));
    CParserThreadRun run(disk);
    // All cases share one run, and each position builds on the one before: 1 sector leaves it at
    // 0, 8 sectors move it to 8, and the same window again moves it only to 9. Positions are
    // checked in bytes, for example 9 * 512 = 4608.
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        run.Install(c.firstSector, c.sectors);
        EXPECT_EQ(run.Position(), c.positionAfter * kSector);
    }
}

}  // namespace
