// A deep scan of a disk that did not answer while the drives were listed: a
// loop device over an image on a FUSE mount whose daemon is stopped, let go
// once the scan began. The listing described the disk without its slices,
// so the scan took its FAT32 volume for a lost one and rebuilt a fraction
// of it: such a scan is never whole, and the disk listed again once it
// answers scans as one that always did. Needs root, loop devices,
// /dev/fuse and ntfs-3g.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndBed.h"
#include "ScopedAnswerBound.h"

namespace {

// Enough files that the folder spans several clusters.
constexpr int kFolderFiles = 300;
// The scan's first reads wait on the stopped daemon this long.
constexpr std::chrono::seconds kHungFor{5};
constexpr unsigned int kLimitSeconds = 300;

// Makes the table's one entry start past the disk's end, as on a damaged or
// cut disk: the listing finds no slice there though the entry is in use.
bool PointTablePastTheEnd(const std::string& disk)
{
    constexpr std::streamoff kFirstEntryStartAt = 446 + 8;
    const uint32_t pastTheEnd = static_cast<uint32_t>(64 * kMiB / 512 + 1);
    std::fstream file(disk, std::ios::in | std::ios::out | std::ios::binary);
    const char bytes[4] = {static_cast<char>(pastTheEnd), static_cast<char>(pastTheEnd >> 8),
                           static_cast<char>(pastTheEnd >> 16), static_cast<char>(pastTheEnd >> 24)};
    return file.seekp(kFirstEntryStartAt) && file.write(bytes, sizeof(bytes));
}

// The whole-disk row of the loop device in the deep scan's drive list; -1 without one.
int WholeDiskRow(CDataRecoveryScanDriver& driver, CFacadeRun& run, const std::string& node)
{
    struct stat status {};
    if (::stat(node.c_str(), &status) != 0) return -1;
    const std::string wanted =
        "dev " + std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
    for (int row = 0; row < run.Drives().GetItemCount(); ++row) {
        char text[64] = {};
        if (driver.GetDriveNode(&run.Drives(), row, text, sizeof(text)) == 0 && text == wanted) return row;
    }
    return -1;
}

// What a deep scan of the disk's whole-disk row found and how it ended.
struct tagScanned {
    bool listedUnanswered = false;
    bool scanned = false;
    tagSCAN_DEVICE_READ_INFO read{};
    std::vector<tagTreeCount> tree;
    uint64_t texts = 0;
};

// Lists the drives and deep-scans the disk; the mount, when frozen, answers
// again kHungFor after the listing.
tagScanned ScanDisk(CKillableFuseMount& mount, const std::string& node, bool frozen)
{
    tagScanned seen;
    std::unique_ptr<CDataRecoveryScanDriver> driver = MakeMachineImageDriver({});
    CFacadeRun run(*driver, kLimitSeconds);
    if (!run.ListDrives(kChooseDeep)) return seen;
    const int row = WholeDiskRow(*driver, run, node);
    if (row < 0) return seen;
    seen.listedUnanswered = driver->WasDriveListedUnanswered(&run.Drives(), row);
    std::future<void> answers = std::async(std::launch::async, [&mount, frozen] {
        if (!frozen) return;
        std::this_thread::sleep_for(kHungFor);
        mount.Freeze(false);
    });
    seen.scanned = run.Scan(row);
    answers.wait();
    if (!seen.scanned || driver->GetCurrentDeviceReadInfo(&seen.read) != 0) return seen;
    seen.tree = run.CountFiles(kTreePath, 2);
    for (const tagTreeCount& count : seen.tree)
        if (count.text.rfind("texts", 0) == 0) seen.texts = count.files;
    return seen;
}

std::vector<std::string> TreeLines(const std::vector<tagTreeCount>& tree)
{
    std::vector<std::string> lines;
    for (const tagTreeCount& count : tree) lines.push_back(count.text + ": " + std::to_string(count.files));
    return lines;
}

TEST(EndToEndHungListing, ADeepScanOfADiskListedWhileItHungIsNeverWholeAndWholeOnceListedAgain)
{
    // clang-format off
    const struct {
        const char* name;
        bool hung;
        bool tablePastTheEnd;
    } kCases[] = {
        {"a disk that answered while listed",                       false, false},
        {"a disk whose table points past its end, answered",        false, true},
        {"a disk that hung while listed",                           true,  false},
    };
    // clang-format on
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder folder;
    const std::string made = folder.File("disk.img");
    ASSERT_TRUE(MakeTextFolderDisk(folder, made, kFolderFiles)) << "the image tools failed";
    CKillableFuseMount mount(256 * kMiB);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    std::vector<std::string> unharmed;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string image = mount.Path() + "/" + (c.tablePastTheEnd ? "cut-table.img" : "disk.img");
        ASSERT_TRUE(RunTool({"cp", made, image}));
        if (c.tablePastTheEnd) {
            ASSERT_TRUE(PointTablePastTheEnd(image));
        }
        CAttachedLoop loop(image, CAttachedLoop::eReads::kDirect);
        if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        ASSERT_TRUE(DropCachedPages(image, loop.Node()));
        if (c.hung) {
            ASSERT_TRUE(mount.Freeze(true));
        }
        const tagScanned first = ScanDisk(mount, loop.Node(), c.hung);
        mount.Freeze(false);
        ASSERT_TRUE(first.scanned) << "the disk was not listed or its scan did not run";
        EXPECT_EQ(first.listedUnanswered, c.hung);
        if (c.hung) {
            EXPECT_EQ(first.read.sourceShrank, 1u) << "a scan that found " << first.texts << " files is told whole";
            EXPECT_EQ(first.read.statistics[2], kSourceLossStoppedAnswering);
            // Listed again now that it answers, the disk scans as one that always did.
            const tagScanned again = ScanDisk(mount, loop.Node(), false);
            ASSERT_TRUE(again.scanned);
            EXPECT_FALSE(again.listedUnanswered);
            EXPECT_EQ(again.read.sourceShrank, 0u);
            EXPECT_EQ(TreeLines(again.tree), unharmed);
            continue;
        }
        EXPECT_EQ(first.read.sourceShrank, 0u) << "an answered scan is told cut";
        if (c.tablePastTheEnd) continue;
        EXPECT_EQ(first.texts, static_cast<uint64_t>(kFolderFiles));
        unharmed = TreeLines(first.tree);
    }
}

// Drops what the page cache holds of a file, so that its next reads reach
// its file system.
bool DropCachedFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool dropped = fd >= 0 && ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    if (fd >= 0) ::close(fd);
    return dropped;
}

// An image file named in TOLVAREC_DISK_IMAGES, opened while its mount
// answered, whose mount's daemon stopped before the drives were listed:
// every look at the open file waits on the daemon once what the kernel
// keeps of it is old. The listing gives each up at the bound and offers the
// image as one that did not answer, or not at all, never as a disk it read;
// listed again once the mount answers, it scans whole.
TEST(EndToEndHungListing, AnImageOnAMountThatStoppedHoldsNoListingAndScansWholeOnceItAnswers)
{
    // The listing's looks give up at this bound, not at the program's 2 s.
    constexpr std::chrono::milliseconds kBound{500};
    // A listing that took longer waited on the image, not on a few looks.
    constexpr std::chrono::milliseconds kListedWithin = 8 * kBound;
    // Past this the kernel asks the daemon again about an open file.
    constexpr std::chrono::milliseconds kAttributesAge{1500};
    constexpr std::chrono::seconds kThawedAfter{30};
    CTestFolder folder;
    const std::string made = folder.File("disk.img");
    ASSERT_TRUE(MakeTextFolderDisk(folder, made, kFolderFiles)) << "the image tools failed";
    CKillableFuseMount mount(256 * kMiB);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    const std::string image = mount.Path() + "/disk.img";
    ASSERT_TRUE(RunTool({"cp", made, image}));
    std::unique_ptr<CDataRecoveryScanDriver> driver = MakeImageDriver(folder, {image});
    {
        // Listed once while the mount answers: no listing is under way as its daemon stops.
        CFacadeRun run(*driver, kLimitSeconds);
        ASSERT_TRUE(run.ListDrives(kChooseDeep));
        ASSERT_GE(WholeDiskRow(*driver, run.Drives()), 0) << "the image is not offered while it answers";
    }
    ASSERT_TRUE(DropCachedFile(image));
    {
        const CScopedAnswerBound bound(kBound);
        ASSERT_TRUE(mount.Freeze(true));
        CUnfreezeLate thawed(mount, kThawedAfter);
        std::this_thread::sleep_for(kAttributesAge);
        CFacadeRun run(*driver, kLimitSeconds);
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(run.ListDrives(kChooseDeep));
        const auto took = std::chrono::steady_clock::now() - began;
        const int row = WholeDiskRow(*driver, run.Drives());
        const bool unanswered = row >= 0 && driver->WasDriveListedUnanswered(&run.Drives(), row);
        thawed.Done();
        mount.Freeze(false);
        EXPECT_LT(took, kListedWithin) << "the listing waited on the image";
        EXPECT_TRUE(row < 0 || unanswered) << "an image that did not answer is offered as read";
    }
    CFacadeRun run(*driver, kLimitSeconds);
    ASSERT_TRUE(run.ListDrives(kChooseDeep));
    const int row = WholeDiskRow(*driver, run.Drives());
    ASSERT_GE(row, 0) << "the image is not offered once it answers";
    EXPECT_FALSE(driver->WasDriveListedUnanswered(&run.Drives(), row));
    ASSERT_TRUE(run.Scan(row));
    tagSCAN_DEVICE_READ_INFO read{};
    ASSERT_EQ(driver->GetCurrentDeviceReadInfo(&read), 0);
    EXPECT_EQ(read.sourceShrank, 0u) << "a scan of an image that answers is told cut";
    uint64_t texts = 0;
    for (const tagTreeCount& count : run.CountFiles(kTreePath, 2))
        if (count.text.rfind("texts", 0) == 0) texts = count.files;
    EXPECT_EQ(texts, static_cast<uint64_t>(kFolderFiles));
}

}  // namespace
