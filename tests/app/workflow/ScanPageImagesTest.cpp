// The scanning-page fixtures on a machine with disks of their own: rows of
// foreign disks that share the test disk's size, table and label are never
// taken for it.
#include "ScanPageImages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "DiskImageTools.h"
#include "ImageDriveRow.h"
#include "QListModelCommon.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// The size of the lost-partition disk, which other fixtures scan.
constexpr uint64_t kOtherDiskBytes = 0x5000000;  // 80 MiB

// How the engine names the disk of a loop device; empty when it cannot be read.
std::string NodeOfDevice(const std::string& device)
{
    struct stat info {};
    if (device.empty() || stat(device.c_str(), &info) != 0) return std::string();
    return "dev " + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
}

class ScanPageImagesTest : public CScanPageDiskTest {
protected:
    void TearDown() override { GetScanDrive()->DeleteAllListItems(&m_rows, 0, kListTypeFiles); }

    QListModelCommon m_rows;
};

TEST_F(ScanPageImagesTest, FindTheDiskByItsFileAmongForeignDisksOfItsSize)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "attaching loop devices needs root and /dev/loop-control";
    CTestFolder folder;
    // The first is the test disk byte for byte; only the file it reads differs.
    const std::string copy = folder.File("copy.img");
    const std::string other = folder.File("other.img");
    ASSERT_TRUE(MakeSparseFile(copy, tagScanPageDisk::kDiskBytes) && SpliceFile(s_disk->path, copy, 0));
    ASSERT_TRUE(MakeSparseFile(other, kOtherDiskBytes));
    const CAttachedLoop copyLoop(copy);
    const CAttachedLoop otherLoop(other);
    ASSERT_FALSE(copyLoop.Node().empty() || otherLoop.Node().empty()) << "no free loop device";
    const std::string copyNode = NodeOfDevice(copyLoop.Node());

    // clang-format off
    const struct { const char* why; int chooseIndex; bool wholeDisk; } kCases[] = {
        {"the partition, quick", 0, false},
        {"the whole disk, deep", 2, true},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const int row = ScanPageDiskRow(m_rows, c.chooseIndex, c.wholeDisk);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(RowReadsImage(m_rows, row, s_disk->path)) << DriveRowNode(m_rows, row);
        bool copyListed = false;
        for (int r = 0; r < m_rows.GetItemCount(); ++r) {
            if (DriveRowNode(m_rows, r) != copyNode) continue;
            copyListed = true;
            EXPECT_FALSE(IsScanPageDiskRow(m_rows, r, c.wholeDisk)) << "row " << r << " of " << copyLoop.Node();
        }
        EXPECT_TRUE(copyListed) << copyLoop.Node() << " is not listed: the case shows nothing";
    }
}

}  // namespace
