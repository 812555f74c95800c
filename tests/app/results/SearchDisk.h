// The disk the search tests search: an MBR disk whose FAT32 partition holds
// named files, files of 102400 bytes and a byte either side, one of 11 MiB,
// each with a known modification day, offered to the process's scan driver
// and scanned by the scanning page as the application scans it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFolder.h"

struct tagSearchFile {
    std::string path;  // "Docs/Annual Report.docx"
    size_t bytes;
    int year, month, day;  // modified at noon, UTC
};

const std::vector<tagSearchFile>& SearchFiles();

// Makes the disk in folder and offers it to the scan driver; call before the
// first GetScanDrive(). Sets TZ to UTC, so the days read back as written.
bool MakeSearchDisk(const CTestFolder& folder);

class CDataScanWidget;
class QListModelCommon;

// Cases over the disk, made and scanned once per suite; the scanning page
// holds the trees.
class CSearchDiskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static CTestFolder* s_folder;
    static QListModelCommon* s_drives;
    static CDataScanWidget* s_scan;
    static bool s_made;
};
