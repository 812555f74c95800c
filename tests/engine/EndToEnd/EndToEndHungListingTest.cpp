// A deep scan of a disk that did not answer while the drives were listed: a
// loop device over an image on a FUSE mount whose daemon is stopped, let go
// once the scan began. The listing described the disk without its slices,
// so the scan took its FAT32 volume for a lost one and rebuilt a fraction
// of it: such a scan is never whole. Needs root, loop devices, /dev/fuse
// and ntfs-3g.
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

namespace {

constexpr int kFolderFiles = 300;
// The scan's first reads wait on the stopped daemon this long.
constexpr std::chrono::seconds kHungFor{5};
constexpr unsigned int kLimitSeconds = 300;

// An MBR disk whose one FAT32 volume holds a folder of text files, enough
// of them that the folder spans several clusters.
bool MakeFolderDisk(const CTestFolder& folder, const std::string& disk)
{
    const std::string volume = folder.File("volume.img");
    if (!MakeSparseFile(disk, 64 * kMiB) || !PartitionImage(disk, "start=2048, type=c\n") ||
        !MakeFat32Image(volume, 63 * kMiB, 512, 1) || !RunMtool("mmd", volume, {"::/texts"}))
        return false;
    std::vector<std::string> args;
    for (int i = 0; i < kFolderFiles; ++i) {
        args.push_back(folder.File("a text file of its own " + std::to_string(i) + ".txt"));
        std::ofstream(args.back()) << "words of file " << i << " and of the river cloud\n";
    }
    args.push_back("::/texts");
    return RunMtool("mcopy", volume, args) && SpliceFile(volume, disk, kVolumeStartSector * 512);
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

TEST(EndToEndHungListing, ADeepScanOfADiskListedWhileItHungIsNeverWhole)
{
    // clang-format off
    const struct {
        const char* name;
        bool hung;
    } kCases[] = {
        {"a disk that answered while listed", false},
        {"a disk that hung while listed", true},
    };
    // clang-format on
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder folder;
    const std::string made = folder.File("disk.img");
    ASSERT_TRUE(MakeFolderDisk(folder, made)) << "the image tools failed";
    CKillableFuseMount mount(128 * kMiB);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    const std::string image = mount.Path() + "/disk.img";
    ASSERT_TRUE(RunTool({"cp", made, image}));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CAttachedLoop loop(image, CAttachedLoop::eReads::kDirect);
        if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        ASSERT_TRUE(DropCachedPages(image, loop.Node()));
        if (c.hung) ASSERT_TRUE(mount.Freeze(true));
        std::unique_ptr<CDataRecoveryScanDriver> driver = MakeMachineImageDriver({});
        auto run = std::make_unique<CFacadeRun>(*driver, kLimitSeconds);
        ASSERT_TRUE(run->ListDrives(kChooseDeep));
        const int row = WholeDiskRow(*driver, *run, loop.Node());
        // The disk answers again a moment after the scan began.
        std::future<void> answers = std::async(std::launch::async, [&mount, hung = c.hung] {
            if (!hung) return;
            std::this_thread::sleep_for(kHungFor);
            mount.Freeze(false);
        });
        const bool scanned = row >= 0 && run->Scan(row);
        answers.wait();
        mount.Freeze(false);
        ASSERT_GE(row, 0) << "the disk was not listed";
        ASSERT_TRUE(scanned);
        tagSCAN_DEVICE_READ_INFO read{};
        ASSERT_EQ(driver->GetCurrentDeviceReadInfo(&read), 0);
        uint64_t texts = 0;
        for (const tagTreeCount& count : run->CountFiles(kTreePath, 2))
            if (count.text.rfind("texts", 0) == 0) texts = count.files;
        if (c.hung && texts != kFolderFiles) {
            EXPECT_EQ(read.sourceShrank, 1u) << "a scan that found " << texts << " files is told whole";
            EXPECT_EQ(read.statistics[2], kSourceLossStoppedAnswering);
        } else {
            EXPECT_EQ(read.sourceShrank, 0u);
            EXPECT_EQ(texts, static_cast<uint64_t>(kFolderFiles));
        }
        run.reset();
        driver.reset();
    }
}

}  // namespace
