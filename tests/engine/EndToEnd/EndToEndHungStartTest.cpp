// A quick scan of a disk that stops answering at one step of its start: the
// listing's read of its table or of its volume, the start's look at the
// disk, the start's read of the volume, the volume's first reads. The disk
// is a loop device over a file of a FUSE file system of the test's own,
// which stops answering at the chosen read and answers again a while after:
// longer than any look the program gives up. A look given up is never taken
// as an empty volume: the volume is not offered, the start is refused as a
// disk that did not answer, or the scan is not whole; a read the program
// waited for is read. Needs root, loop devices and /dev/fuse.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CFailingFuseFile.h"
#include "EndToEndBed.h"
#include "ImageDriveRow.h"
#include "ScopedAnswerBound.h"

namespace {

constexpr int kFolderFiles = 40;
constexpr uint64_t kVolumeStartBytes = kVolumeStartSector * 512;
// Longer than every look the program gives up: the listing's (shortened
// below) and the 2 s a loop device is given to name its file.
constexpr std::chrono::seconds kSilentFor{3};
// The listing gives up its looks at a silent disk after this.
constexpr std::chrono::milliseconds kListingBound{300};
// How long a step may take to reach the disk before the case fails.
constexpr std::chrono::seconds kReachWithin{60};
constexpr unsigned int kLimitSeconds = 300;

// Where the volume's first FAT starts on the disk, read from its boot
// sector (reserved sectors at 14, bytes per sector at 11); 0 when unread.
uint64_t FirstFatBytes(const std::string& disk)
{
    std::ifstream in(disk, std::ios::binary);
    unsigned char boot[512] = {};
    if (!in.seekg(static_cast<std::streamoff>(kVolumeStartBytes)) ||
        !in.read(reinterpret_cast<char*>(boot), sizeof(boot)))
        return 0;
    const uint64_t sectorBytes = boot[11] | boot[12] << 8;
    const uint64_t reserved = boot[14] | boot[15] << 8;
    return kVolumeStartBytes + reserved * sectorBytes;
}

enum class eStopWhen { Listing, Start };

// Where the disk stops answering: the first read of [from, to), or the
// first request of any kind when from is not below to.
struct tagStop {
    eStopWhen when;
    uint64_t from;
    uint64_t to;
};

// How one quick scan of the disk went.
struct tagQuickScan {
    bool stopped = false;        // the disk stopped answering at the step
    bool listingWaited = false;  // it stopped answering while it was listed
    bool offered = false;        // its volume was listed
    bool started = false;        // the engine took the start
    bool silent = false;         // a refused start told the disk as one that did not answer
    bool whole = false;          // the scan ended without a loss
    uint64_t files = 0;
};

// A disk stopped at one step: silent from the first request that waits
// there until kSilentFor after it.
struct tagStopped {
    std::shared_ptr<std::atomic<bool>> reached = std::make_shared<std::atomic<bool>>(false);
    std::future<void> over;  // the disk answers again
};

// Stops the disk at once and answers again kSilentFor after a request
// first waited, or after kReachWithin when none did.
tagStopped StopFor(CFailingFuseFile& file, const tagStop& stop)
{
    tagStopped stopped;
    file.StopAt(stop.from, stop.to);
    stopped.over = std::async(std::launch::async, [&file, reached = stopped.reached] {
        const auto end = std::chrono::steady_clock::now() + kReachWithin;
        while (!file.Stopped() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reached->store(file.Stopped());
        if (reached->load()) std::this_thread::sleep_for(kSilentFor);
        file.AnswerAgain();
    });
    return stopped;
}

// Stops the disk as StopFor does, with the node's cached pages dropped, so
// that the step reads the disk: another reader of the machine's drives
// holding the node open (another listing) keeps them. Dropped after the
// stop, a page read into the cache meanwhile waits for the disk too; a stop
// of every request drops first, as the drop opens the file.
tagStopped StopPastCaches(CFailingFuseFile& file, const std::string& node, const tagStop& stop)
{
    const bool everyRequest = stop.from >= stop.to;
    const auto drop = [&file, &node] { EXPECT_TRUE(DropCachedPages(file.Path(), node)); };
    if (everyRequest) drop();
    tagStopped stopped = StopFor(file, stop);
    if (!everyRequest) drop();
    return stopped;
}

uint64_t FilesFound(CFacadeRun& run)
{
    uint64_t files = 0;
    for (const tagTreeCount& count : run.CountFiles(kTreePath, 0)) files += count.files;
    return files;
}

// Lists the drives and quick-scans the disk's volume; with a stop, the disk
// stops answering at its step.
tagQuickScan ScanQuick(CFailingFuseFile& file, const std::string& node, const tagStop* stop)
{
    tagQuickScan seen;
    std::unique_ptr<CDataRecoveryScanDriver> driver = MakeMachineImageDriver({});
    CFacadeRun run(*driver, kLimitSeconds);
    tagStopped stopped;
    if (stop && stop->when == eStopWhen::Listing) stopped = StopPastCaches(file, node, *stop);
    const bool listed = run.ListDrives(kChooseDeleted);
    seen.listingWaited = stopped.reached->load();
    const int row = listed ? ImageDriveRow(*driver, run.Drives(), node, false) : -1;
    seen.offered = row >= 0;
    if (seen.offered && stop && stop->when == eStopWhen::Start) stopped = StopPastCaches(file, node, *stop);
    if (seen.offered) seen.started = run.Scan(row);
    if (stopped.over.valid()) stopped.over.get();
    seen.stopped = stopped.reached->load();
    if (seen.offered && !seen.started) seen.silent = driver->WasDriveListedUnanswered(&run.Drives(), row);
    if (!seen.started) return seen;
    seen.whole = driver->GetRunSourceLoss(kThreadScan) == kSourceLossNone;
    seen.files = FilesFound(run);
    return seen;
}

TEST(EndToEndHungStart, AQuickScanOfADiskThatStopsAtAnyStepOfItsStartIsNeverWholeWithFewerFiles)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder folder;
    const std::string disk = folder.File("disk.img");
    ASSERT_TRUE(MakeTextFolderDisk(folder, disk, kFolderFiles)) << "the image tools failed";
    const uint64_t fat = FirstFatBytes(disk);
    ASSERT_GT(fat, kVolumeStartBytes);
    // clang-format off
    const struct {
        const char* name;
        tagStop stop;
        bool givenUp;  // the program gives up a look at the step rather than wait for it
    } kCases[] = {
        {"the listing's read of the table",   {eStopWhen::Listing, 0, 512},                                  true},
        {"the listing's look at the volume",  {eStopWhen::Listing, kVolumeStartBytes, kVolumeStartBytes + 512}, true},
        {"the start's look at the disk",      {eStopWhen::Start, 1, 0},                                      true},
        {"the start's read of the volume",    {eStopWhen::Start, kVolumeStartBytes, kVolumeStartBytes + 512}, false},
        {"the volume's first reads",          {eStopWhen::Start, fat, fat + 512},                            false},
    };
    // clang-format on
    CFailingFuseFile file(disk);
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    CAttachedLoop loop(file.Path(), CAttachedLoop::eReads::kDirect);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    const CScopedAnswerBound listingBound(kListingBound);

    const tagQuickScan unharmed = ScanQuick(file, loop.Node(), nullptr);
    ASSERT_TRUE(unharmed.started && unharmed.whole) << "the disk does not scan while it answers";
    ASSERT_EQ(unharmed.files, static_cast<uint64_t>(kFolderFiles));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const tagQuickScan hung = ScanQuick(file, loop.Node(), &c.stop);
        EXPECT_TRUE(hung.stopped) << "the disk was never asked at this step";
        EXPECT_EQ(hung.listingWaited, c.stop.when == eStopWhen::Listing) << "whether the listing waited for the disk";
        EXPECT_FALSE(hung.started && hung.whole && hung.files < unharmed.files)
            << "a scan that found " << hung.files << " files is told whole";
        if (c.givenUp) {
            EXPECT_FALSE(hung.started && hung.whole) << "a scan built on a look given up is told whole";
            EXPECT_TRUE(!hung.offered || hung.started || hung.silent)
                << "a start refused for a disk that did not answer tells it as gone";
        } else {
            EXPECT_TRUE(hung.started && hung.whole) << "a read waited for is not read";
            EXPECT_EQ(hung.files, unharmed.files);
        }
        // Listed again once it answers, the disk scans as one that always did.
        const tagQuickScan again = ScanQuick(file, loop.Node(), nullptr);
        EXPECT_TRUE(again.started && again.whole);
        EXPECT_EQ(again.files, unharmed.files);
    }
}

}  // namespace
