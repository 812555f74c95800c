// The path tree of a deep scan shows no file-system node that holds no file:
// a volume whose walk found nothing is no place the user can recover from.
#include <gtest/gtest.h>

#include <string>

#include "ApfsImage.h"
#include "FacadeRun.h"
#include "ImageRoad.h"
#include "ScanDriverTestBed.h"

namespace {

constexpr uint64_t kContainerBytes = 0x8000000;  // 128 MiB: mkapfs makes no smaller container

TEST(EmptyVolumeNode, TheDeepRoadOverAnEmptyApfsVolumeShowsNoEmptyNode)
{
    CTestFolder folder;
    const std::string image = folder.File("apfs.img");
    if (!apfstest::MakeCheckedApfsImage(image, kContainerBytes, "EMPTYAPFS"))
        GTEST_SKIP() << "mkapfs does not work here";
    std::unique_ptr<CDataRecoveryScanDriver> driver = MakeImageDriver(folder, {image});
    ASSERT_TRUE(driver);
    CFacadeRun run(*driver, 120);
    const tagImageRoad road = ChooseImageRoad(run, *driver, image, kChooseDeep);
    ASSERT_GE(road.scanRow, 0) << road.failure;
    ASSERT_TRUE(run.Scan(road.scanRow));
    std::string shown;
    for (CRecordingTreeCtrl::Item* item : run.Views().pathTree.Subtree()) shown += item->text + " | ";
    for (CRecordingTreeCtrl::Item* item : run.Views().pathTree.Subtree())
        EXPECT_NE(item->text.rfind("EMPTYAPFS", 0), 0u) << "an empty volume's node is listed: " << shown;
}

}  // namespace
