#include "ScanPageImages.h"

#include <cstdlib>
#include <vector>

#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "QListModelCommon.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// What MakeDiskAroundVolume makes; no disk of the machine has this size.
constexpr uint64_t kDiskBytes = 48 * kMiB;
constexpr uint64_t kVolumeBytes = 40 * kMiB;

}  // namespace

bool MakeScanPageDisk(const CTestFolder& folder, tagScanPageDisk& disk)
{
    const std::string volume = folder.File("fat32.img");
    disk.path = folder.File("disk.img");
    std::vector<std::string> files = {
        folder.Write("notes.txt", PatternFiller(3000, 'n')),
        folder.Write("report.txt", PatternFiller(70000, 'r')),
        folder.Write("keep.txt", PatternFiller(9000, 'k')),
        folder.Write("gone.txt", PatternFiller(5000, 'g')),
        "::",
    };
    const bool made = MakeFat32Image(volume, kVolumeBytes, 512, 1) && RunMtool("mcopy", volume, files) &&
                      RunMtool("mdel", volume, {"::gone.txt"}) && MakeDiskAroundVolume(disk.path, volume, "c");
    setenv("TOLVAREC_DISK_IMAGES", disk.path.c_str(), 1);
    return made;
}

int ScanPageDiskRow(QListModelCommon& rows, int chooseIndex, bool wholeDisk)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    driver->DeleteAllListItems(&rows, 0, kListTypeFiles);
    driver->OnChooseButton(static_cast<E_CHOOSE_BUTTON_INDEX>(chooseIndex));
    if (driver->GetDrives(&rows, [](void*) { return true; }, nullptr) != 0) return -1;
    for (int row = 0; row < rows.GetItemCount(); ++row) {
        tagDiskPartitionInfo info{};
        driver->GetDiskPartitionInfo(rows.GetItemData(row), &info, false);
        if (info.diskSize != kDiskBytes) continue;
        const bool whole = info.kind == 0 || info.kind == 1;
        if (whole == wholeDisk && (whole || info.startSector == 2048)) return row;
    }
    return -1;
}
