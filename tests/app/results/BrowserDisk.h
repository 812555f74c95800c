// The disk the result browser tests browse: an MBR disk whose FAT32 partition
// holds nested folders, a recycle-bin folder, a folder of many files, small
// pictures, texts (one of megabytes) and deleted files, offered to the process's scan driver through
// TOLVAREC_DISK_IMAGES and scanned by the scanning page as the application
// scans it.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "QListModelCommon.h"
#include "TestFolder.h"

class CDataScanWidget;

struct tagBrowserFile {
    std::string path;  // "Docs/Sub/c.txt"
    size_t bytes;
    bool deleted;
    bool picture;  // a PNG of a solid colour
};

// The files of the disk.
const std::vector<tagBrowserFile>& BrowserFiles();
// Files of the disk below folder ("" the whole volume, "Docs", "Docs/Sub").
struct tagBrowserTotals {
    unsigned long long files = 0;
    unsigned long long bytes = 0;
};
tagBrowserTotals BrowserTotalsBelow(const std::string& folder);

// Makes the disk in folder and offers it to the scan driver; call before the
// first GetScanDrive(). False when the image tools failed.
bool MakeBrowserDisk(const CTestFolder& folder);

// A disk of the same shape whose volume holds the folder "Huge" of `files`
// files of one byte and the folder "Small" of one file, offered instead of
// the browser disk. False when the image tools failed.
bool MakeHugeFolderDisk(const CTestFolder& folder, int files);

// Scans the disk with the scanning page, quick (deep false: deleted files
// mode over its partition) or deep (the whole disk); the page holds the trees,
// or null when the scan failed. The deep scan's record is removed. The disk
// is the image offered, or the node of a device that reads it.
std::unique_ptr<CDataScanWidget> ScanBrowserDisk(QListModelCommon& drives, bool deep,
                                                 const std::string& disk = std::string());
