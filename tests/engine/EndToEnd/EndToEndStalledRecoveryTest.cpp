// A recovery started while the scanned disk does not answer: a loop device
// over a file of a FUSE file system of the test's own that stops answering
// once the scan is done. What the disk holds is still in the node's cache
// (the node is held open), so a look at the volume answers; what the disk no longer tells (the loop
// device names its file only once the file's file system answers) is its
// silence, and every file says the source stopped answering, not that the
// destination lies on the scanned drive. Once the disk answers again, the
// same recovery writes every file. Needs root, loop devices and /dev/fuse.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CFailingFuseFile.h"
#include "EndToEndBed.h"
#include "ImageDriveRow.h"

namespace {

constexpr int kFolderFiles = 6;
constexpr uint64_t kDiskBytes = 64 * kMiB;
constexpr uint64_t kVolumeStartBytes = kVolumeStartSector * 512;
// How long the disk may take to be reached, and the disk stays silent at most.
constexpr std::chrono::seconds kSilentAtMost{90};
constexpr unsigned int kLimitSeconds = 300;

// Holds the disk's node open with all of it read through the node, as a
// volume of the disk mounted meanwhile would: the node's cache keeps what
// was read while anything holds the node open, so only what passes every
// cache (a probe, a look at the loop device's file) meets the silence.
class CCachedDisk {
public:
    explicit CCachedDisk(const std::string& node) : m_fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC))
    {
        std::vector<char> block(kMiB);
        for (uint64_t at = 0; m_fd >= 0 && m_read && at < kDiskBytes; at += block.size())
            m_read =
                ::pread(m_fd, block.data(), block.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(block.size());
    }
    ~CCachedDisk()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CCachedDisk(const CCachedDisk&) = delete;
    CCachedDisk& operator=(const CCachedDisk&) = delete;
    bool Read() const { return m_fd >= 0 && m_read; }

private:
    int m_fd;
    bool m_read = true;
};

// The disk answers again kSilentAtMost after it stopped, unless told sooner:
// a recovery that waits on it fails its case rather than hangs it.
class CAnswerLate {
public:
    explicit CAnswerLate(CFailingFuseFile& file)
        : m_watchdog(std::async(std::launch::async, [this, &file] {
              m_done.get_future().wait_for(kSilentAtMost);
              file.AnswerAgain();
          }))
    {
    }
    ~CAnswerLate() { Done(); }
    void Done()
    {
        if (!m_told) m_done.set_value();
        m_told = true;
        m_watchdog.wait();
    }

private:
    std::promise<void> m_done;
    bool m_told = false;
    std::future<void> m_watchdog;
};

// Waits until the recovery's own check finds the scanned drive answering:
// right after the disk answered, a probe left while it was silent may still
// be on its way back, and until it is the disk is rightly still taken as
// silent.
bool SourceAnswersWithin(CFacadeRun& run, const std::string& folder, std::chrono::seconds within)
{
    const auto end = std::chrono::steady_clock::now() + within;
    while (run.DestinationCheck(folder, kTreePath) == NORV::kSavePathSourceGone) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(EndToEndStalledRecovery, ARecoveryWhileTheSourceIsSilentBlamesTheSourceNotTheDestination)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    CTestFolder folder;
    const std::string disk = folder.File("disk.img");
    ASSERT_TRUE(MakeTextFolderDisk(folder, disk, kFolderFiles)) << "the image tools failed";
    CFailingFuseFile file(disk);
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    const CAttachedLoop loop(file.Path(), CAttachedLoop::eReads::kDirect);
    ASSERT_FALSE(loop.Node().empty()) << "no loop device over the FUSE file";
    std::unique_ptr<CDataRecoveryScanDriver> driver = MakeMachineImageDriver({});
    CFacadeRun run(*driver, kLimitSeconds);
    ASSERT_TRUE(run.ListDrives(kChooseDeleted));
    const int row = ImageDriveRow(*driver, run.Drives(), loop.Node(), false);
    ASSERT_GE(row, 0) << "the disk's volume is not listed";
    ASSERT_TRUE(run.Scan(row));
    run.TickAll(kTreePath);
    const CCachedDisk cached(loop.Node());
    ASSERT_TRUE(cached.Read());

    // clang-format off
    const struct {
        const char* name;
        bool silent;
        int32_t outcome;
    } kCases[] = {
        {"the disk does not answer", true,  NORV::kOutcomeSourceSilent},
        {"the disk answers again",   false, NORV::kOutcomeSuccess},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every request from now on waits unanswered, a look at the file too.
        if (c.silent) file.StopAt(1, 0);
        CAnswerLate answerLate(file);
        CTestFolder destination;
        std::vector<tagRecoverOutcome> outcomes;
        ASSERT_TRUE(run.Recover(destination.Path() + "/", kTreePath, outcomes, 64)) << "the recovery did not end";
        const bool stillSilent = file.Stopped();
        answerLate.Done();
        if (c.silent) {
            EXPECT_TRUE(stillSilent) << "the disk answered before the recovery ended";
            ASSERT_TRUE(SourceAnswersWithin(run, destination.Path() + "/", kSilentAtMost))
                << "the disk never answered the program again";
        }
        ASSERT_EQ(outcomes.size(), static_cast<size_t>(kFolderFiles));
        for (const tagRecoverOutcome& outcome : outcomes) EXPECT_EQ(outcome.result, c.outcome) << outcome.name;
    }
}

}  // namespace
