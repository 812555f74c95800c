// Files carved back: from a formatted volume, from random bytes, and every
// carved format from an unchanged image.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DiskImageTools.h"
#include "EndToEndBed.h"
#include "FacadeRun.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace {

TEST_F(EndToEndTest, FormattedFat32VolumeHasItsFilesCarvedBack)
{
    const std::string volume = m_folder.File("volume.img"), disk = m_folder.File("disk.img");
    ASSERT_TRUE(MakeFat32Image(volume, 40 * kMiB, 512, 1));
    std::vector<tagPlacedFile> files;
    for (const std::string& name : kCarvedFixtures) files.push_back({"DCIM/" + name, Fixture(name)});
    ASSERT_TRUE(PutOnFat32(m_folder, volume, files));
    // A new file system over the old one: the data area keeps the files.
    ASSERT_TRUE(RunTool({"mkfs.vfat", "-F", "32", "-S", "512", "-s", "1", volume}));
    ASSERT_TRUE(MakeDisk(disk, volume, "c"));
    Open(disk);

    ASSERT_TRUE(m_run->ListDrives(kChooseFormatted));
    const int row = RowStartingWith(m_run->Drives(), "(FAT32)");
    ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
    ASSERT_TRUE(m_run->Scan(row));
    EXPECT_FALSE(FindFolder(m_run->Views().pathTree, "DCIM")) << "the old folders are gone";
    uint64_t typed = 0;
    for (const tagTreeCount& count : m_run->CountFiles(kTreeFileType)) typed += count.files;
    EXPECT_GE(typed, kCarvedFixtures.size());

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    ExpectEveryFixture(RecoverAll(kTreeFileType));
}

TEST_F(EndToEndTest, RawImageHasEveryFileBetweenRandomBytesCarved)
{
    std::vector<std::string> files;
    for (const std::string& name : kCarvedFixtures) files.push_back(Fixture(name));
    ASSERT_TRUE(ScanFilesAmongRandomBytes(files, 24 * kMiB, 4000));
    uint64_t typed = 0;
    for (const tagTreeCount& count : m_run->CountFiles(kTreeFileType)) typed += count.files;
    EXPECT_GE(typed, kCarvedFixtures.size());

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    ExpectEveryFixture(RecoverAll(kTreeFileType));
}

// On an image nobody touched, no carved file is taken for one whose source
// changed: whichever of its format's tags the carver matched, the copy keeps.
TEST_F(EndToEndTest, EveryCarvedFormatFromAnUnchangedImageIsKept)
{
    ASSERT_TRUE(ScanFilesAmongRandomBytes(EveryFormatFixture(), 16 * kMiB, 8));
    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    RecoverAll(kTreeFileType);
    size_t kept = 0;
    for (const tagRecoverOutcome& outcome : m_outcomes) {
        EXPECT_NE(outcome.result, NORV::kOutcomeSourceChanged) << outcome.name << " was thrown away";
        kept += outcome.result == NORV::kOutcomeSuccess ? 1 : 0;
    }
    EXPECT_GE(kept, EveryFormatFixture().size() / 2);
}

}  // namespace
