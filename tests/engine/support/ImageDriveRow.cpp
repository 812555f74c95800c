#include "ImageDriveRow.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "ProductAdapter/DRExchangeRecords.h"
#include "ProductAdapter/DRFacadeCalls.h"

using namespace NORV;

namespace {

// Room for any path the engine names a disk by.
constexpr int kNodeBytes = 4096;

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return !a.empty() && !b.empty() && stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
