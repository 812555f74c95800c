// The disks the mode pages list: a fixed disk with seven partitions, a
// volume without a partition table and a removable stick with one FAT32
// partition, handed to the process's engine through a catalog over the
// image files that marks the stick removable.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FailingReadHolder.h"
#include "TestFolder.h"

class CBaseModeWidget;

struct tagModePageDisks {
    std::string fixedDisk;   // MBR, seven partitions
    std::string bareVolume;  // exFAT without a table
    std::string stick;       // removable, one FAT32 partition
};

// Makes the images in folder; false when a tool failed.
bool MakeModePageDisks(const CTestFolder& folder, tagModePageDisks& disks);

// From now on the engine lists exactly these images; the stick (when among
// them) is removable, and every disk is described as not answering while
// `silent` is set. Call before the drives are listed.
void OfferDisks(const CTestFolder& folder, const std::vector<std::string>& images, const std::string& removable,
                std::shared_ptr<const std::atomic<bool>> silent = nullptr);

// From now on the engine finds folders below `folder` on the fixed disk's
// second partition (its row 1) and every other path on no block device; an
// empty folder declares none.
void DeclareFolderOnSecondPartition(const std::string& fixedDisk, const std::string& folder);

// Ends the process's scan driver as the application's end does. The engine
// keeps every disk it has listed; the next driver lists only what is offered
// from then on.
void EndScanDriver();

// Waits until the running partition search holds its disk open, then the
// disk goes the way given; false when no search held one within 20 s.
bool PullOutSearchedDisk(eDiskGoes how);

// While alive, HOME is a folder the engine finds on the fixed disk's second
// partition, so a page built meanwhile binds its desktop there.
class CHomeOnSecondPartition {
public:
    CHomeOnSecondPartition(const CTestFolder& folder, const std::string& fixedDisk);
    ~CHomeOnSecondPartition();
    CHomeOnSecondPartition(const CHomeOnSecondPartition&) = delete;
    CHomeOnSecondPartition& operator=(const CHomeOnSecondPartition&) = delete;
    const std::string& Path() const { return m_home; }

private:
    std::string m_home;
    std::string m_keptHome;
    bool m_hadHome = false;
};

// While it lives, every listing of the offered disks waits at its start until
// Open(): the engine's refresh is then certainly under way, and offers no
// drive. A listing kept twenty seconds goes on and fails the case.
class CListingGate {
public:
    CListingGate();
    ~CListingGate();
    CListingGate(const CListingGate&) = delete;
    CListingGate& operator=(const CListingGate&) = delete;

    void Open();
    // A listing waits at the gate.
    static bool Waiting();
};

// The disks made once for a test program; each case offers those it needs
// to a scan driver of its own.
class CModePageDisksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // No folder lies on a listed partition unless a case declares one.
    void SetUp() override;
    // Ends the case's scan driver.
    void TearDown() override;
    // Starts the page's listing and waits for it; false when it did not end in time.
    static bool Load(CBaseModeWidget& page);
    // The engine lists exactly these images from now on, the stick removable.
    static void Offer(const std::vector<std::string>& images, bool withStick);

    static CTestFolder* s_folder;
    static tagModePageDisks s_disks;
    static bool s_made;
};
