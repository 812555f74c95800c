// The disks the mode pages list: a fixed disk with seven partitions, a
// volume without a partition table and a removable stick with one FAT32
// partition, handed to the process's engine through a catalog over the
// image files that marks the stick removable.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFolder.h"

struct tagModePageDisks {
    std::string fixedDisk;  // MBR, seven partitions
    std::string bareVolume;  // exFAT without a table
    std::string stick;       // removable, one FAT32 partition
};

// Makes the images in folder; false when a tool failed.
bool MakeModePageDisks(const CTestFolder& folder, tagModePageDisks& disks);

// From now on the engine lists exactly these images; the stick (when among
// them) is removable. Call before the drives are listed.
void OfferDisks(const CTestFolder& folder, const std::vector<std::string>& images, const std::string& removable);

// The disks made once for a test program; each case offers those it needs.
class CModePageDisksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override { ASSERT_TRUE(s_made) << "the disk images could not be made"; }
    // The engine lists exactly these images from now on, the stick removable.
    static void Offer(const std::vector<std::string>& images, bool withStick);

    static CTestFolder* s_folder;
    static tagModePageDisks s_disks;
    static bool s_made;
};
