#include "ImageDriveRow.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "ProductAdapter/DRExchangeRecords.h"
#include "ProductAdapter/DRFacadeCalls.h"

using namespace NORV;

namespace {

// Room for any path the engine names a disk by.
constexpr int kNodeBytes = 4096;

// Whether a row's node reads the image: an image file by its file, a block
// device (the engine names it "dev MAJ:MIN") by its device number.
bool SameFile(const std::string& node, const std::string& image)
{
    struct stat first {};
    struct stat second {};
    if (node.empty() || image.empty() || stat(image.c_str(), &second) != 0) return false;
    unsigned major = 0;
    unsigned minor = 0;
    char end = 0;
    if (std::sscanf(node.c_str(), "dev %u:%u%c", &major, &minor, &end) == 2)
        return S_ISBLK(second.st_mode) && second.st_rdev == makedev(major, minor);
    return stat(node.c_str(), &first) == 0 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The node a drive row's disk reads, as the listing that made the row named
// it: a catalog made now numbers disks anew, so any disk or loop device that
// came or went since would put another disk under the row's name.
std::string NodeOfRow(CDataRecoveryScanDriver& driver, IListCtrl& rows, int row)
{
    char node[kNodeBytes] = {};
    if (driver.GetDriveNode(&rows, row, node, kNodeBytes) != 0) return std::string();
    return node;
}

}  // namespace

int ImageDriveRow(CDataRecoveryScanDriver& driver, IListCtrl& rows, const std::string& image, bool wholeDisk)
{
    int chosen = -1;
    for (int row = 0; row < rows.GetItemCount(); ++row) {
        if (!SameFile(NodeOfRow(driver, rows, row), image)) continue;
        tagDiskPartitionInfo info{};
        driver.GetDiskPartitionInfo(rows.GetItemData(row), &info, false);
        const bool whole = info.kind == 0 || info.kind == 1;
        if (chosen < 0) chosen = row;
        if (whole == wholeDisk) return row;
    }
    return chosen;
}

std::string DriveRowNode(IListCtrl& rows, int row)
{
    char node[kNodeBytes] = {};
    if (row < 0 || NORV::GetDriveNode(&rows, static_cast<unsigned>(row), node, kNodeBytes) != 0) return std::string();
    return node;
}

CDRRefPtr<IDRFileHandle> OpenedDeviceHandle(CDataRecoveryScanDriver& driver)
{
    IDRDevice* device = driver.GetCurrentDevice();
    auto handle = device ? CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle()) : nullptr;
    return handle && CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()) ? handle : nullptr;
}

bool RowReadsImage(IListCtrl& rows, int row, const std::string& image)
{
    return SameFile(DriveRowNode(rows, row), image);
}

std::vector<std::string> OfferedImages()
{
    const char* list = std::getenv("TOLVAREC_DISK_IMAGES");
    std::vector<std::string> images;
    std::istringstream names(list ? list : "");
    for (std::string name; std::getline(names, name, ':');)
        if (!name.empty()) images.push_back(name);
    return images;
}

std::string OfferedImage()
{
    const std::vector<std::string> images = OfferedImages();
    return images.empty() ? std::string() : images.front();
}

bool RowReadsOfferedImage(IListCtrl& rows, int row)
{
    for (const std::string& image : OfferedImages())
        if (RowReadsImage(rows, row, image)) return true;
    return false;
}
