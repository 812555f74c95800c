/*
 * Picks the rows that a scan of one image takes in a given mode. It stops at the first step that
 * fails and names that step in failure, leaving scanRow at -1.
 */
#include "ImageRoad.h"

#include "ImageDriveRow.h"

tagImageRoad ChooseImageRoad(CFacadeRun& run, CDataRecoveryScanDriver& driver, const std::string& image,
                             E_CHOOSE_BUTTON_INDEX mode)
{
    tagImageRoad road;
    if (!run.ListDrives(mode)) {
        road.failure = "the drives could not be listed";
        return road;
    }
    // The deep mode asks for the whole-disk row, and ImageDriveRow falls back to the first
    // matching row when no row has the wanted kind.
    road.driveRow = ImageDriveRow(driver, run.Drives(), image, mode == kChooseDeep);
    if (road.driveRow < 0) {
        road.failure = "the image is not among the drives of this mode";
        return road;
    }
    if (mode != kChooseLostPartition) {
        road.scanRow = road.driveRow;
        return road;
    }
    if (!run.SearchPartitions(road.driveRow))
        road.failure = "the partition search did not end";
    else if ((road.sourceLost = driver.GetRunSourceLoss(kThreadFindPartition) != kSourceLossNone))
        road.failure = "the disk went during the partition search";
    else if (run.FoundPartitions().GetItemCount() == 0)
        road.failure = "no lost partition was found";
    else
        road.scanRow = 0;
    return road;
}
