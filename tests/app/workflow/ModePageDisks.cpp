/*
 * Makes the disk images the mode-page tests list and steers the engine toward them. A catalog
 * wrapper over the image files decides what the engine lists and how each disk describes itself. A
 * destination describer decides which partition a folder lies on. A listing gate can hold every
 * listing at its start. The globals below are the state these hooks share with the test-side
 * objects that set them. CModePageDisksTest builds the images once per suite, then after each case
 * resets the describer, the remembered choice and the scan driver.
 */
#include "ModePageDisks.h"

#include <sys/stat.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "CBaseModeWidget.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "ImageDiskScan.h"
#include "ImageDriveRow.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "diskarb/DiskCatalog.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// Byte offset and length of the fixed disk's second partition: 86016 × 512 = 44,040,192 and 8192 ×
// 512 = 4,194,304 (4 MiB), matching its line in MakeModePageDisks's script.
constexpr uint64_t kSecondPartitionStartBytes = 86016ull * 512;
constexpr uint64_t kSecondPartitionBytes = 8192ull * 512;

// Read by DescribeDeclared and written only by DeclareFolderOnSecondPartition; an empty folder
// places no path on the fixed disk.
std::string g_boundFolder;
std::string g_fixedDisk;

// The listing gate: closed, a listing of the offered disks waits at its start.
std::mutex g_gateLock;
std::condition_variable g_gateOpened;
bool g_gateClosed = false;
// Count of listings now blocked in PassGate, read by CListingGate::Waiting; guarded by g_gateLock
// like the flags around it.
int g_waitingAtGate = 0;
// A gate a case forgot never holds a listing for good, but fails the case.
constexpr auto kLongestGateWait = std::chrono::seconds(20);
// Set by a wait that ran out of time and checked in ~CListingGate; each new gate clears it.
bool g_gateWaitedOut = false;

void PassGate()
{
    // The count rises before the wait so that Waiting() sees the listing as soon as it blocks, and
    // wait_for releases the lock meanwhile. wait_for returns false only when time ran out with the
    // gate still closed; the listing then goes on anyway.
    std::unique_lock<std::mutex> hold(g_gateLock);
    ++g_waitingAtGate;
    if (!g_gateOpened.wait_for(hold, kLongestGateWait, [] { return !g_gateClosed; })) g_gateWaitedOut = true;
    --g_waitingAtGate;
}

bool DescribeDeclared(const char* path, NORV::tagDestinationVolume& out)
{
    struct stat image {};
    // No bound folder, a path that does not start with the bound folder, or an image that cannot
    // be stat'ed all answer "no block device"; the call still reports success.
    if (g_boundFolder.empty() || std::string(path).rfind(g_boundFolder, 0) != 0 ||
        ::stat(g_fixedDisk.c_str(), &image) != 0) {
        out.storage = diskarb::StorageTrace{diskarb::eStorageKind::kNoBlockDevice, {}};
        return true;
    }
    // The image file is named by the device and inode numbers from stat, together with the second
    // partition's byte range within it.
    const diskarb::StorageExtent extent{static_cast<uint64_t>(image.st_dev), static_cast<uint64_t>(image.st_ino),
                                        kSecondPartitionStartBytes, kSecondPartitionBytes};
    out.storage = diskarb::StorageTrace{diskarb::eStorageKind::kTraced, {extent}};
    return true;
}

// The catalog of the images alone, the stick's disk and slices ejectable,
// every disk described as not answering while `silent` is set.
class CStickCatalog : public diskarb::IDiskCatalog {
public:
    CStickCatalog(diskarb::CatalogRoots roots, std::string stick, std::shared_ptr<const std::atomic<bool>> silent)
        : m_disks(std::move(roots)), m_stick(std::move(stick)), m_silent(std::move(silent))
    {
    }
    std::vector<std::string> ListWholeDisks() const override
    {
        // Each listing passes the gate before it enumerates anything, so a closed CListingGate
        // holds it before any disk is read.
        PassGate();
        return m_disks.ListWholeDisks();
    }
    std::optional<diskarb::DiskDescription> Describe(const std::string& name) const override
    {
        std::optional<diskarb::DiskDescription> d = m_disks.Describe(name);
        if (d) Mark(*d);
        return d;
    }
    std::vector<diskarb::DiskDescription> DescribeSlices(const std::string& name, uint32_t limit) const override
    {
        std::vector<diskarb::DiskDescription> slices = m_disks.DescribeSlices(name, limit);
        for (diskarb::DiskDescription& slice : slices) Mark(slice);
        return slices;
    }
    std::optional<diskarb::DiskDescription> DescribeVolumeOfPath(const std::string& path) const override
    {
        return m_disks.DescribeVolumeOfPath(path);
    }
    std::string NodeOf(const std::string& name) const override { return m_disks.NodeOf(name); }
    blockio::OpenedNode OpenForReading(const std::string& name, unsigned kinds) const override
    {
        return m_disks.OpenForReading(name, kinds);
    }
    blockio::OpenedNode OpenForListing(const std::string& name, unsigned kinds) const override
    {
        return m_disks.OpenForListing(name, kinds);
    }

private:
    // Applied to every description and slice the wrapped catalog returns. The silent flag is read
    // again on each call, so flipping it changes later descriptions, and a null flag means the
    // disk answers. The stick is matched through the node of its whole disk "disk<unit>", so its
    // slices are marked along with the disk; an empty stick path marks nothing.
    void Mark(diskarb::DiskDescription& d) const
    {
        d.mediaUnanswered = m_silent && m_silent->load();
        const std::string whole = "disk" + std::to_string(d.bsdUnit);
        if (!m_stick.empty() && m_disks.NodeOf(whole) == m_stick) {
            d.mediaEjectable = true;
            d.deviceInternal = false;
            d.deviceProtocol = "USB";
        }
    }

    diskarb::CDiskCatalog m_disks;
    std::string m_stick;
    std::shared_ptr<const std::atomic<bool>> m_silent;
};

}  // namespace

bool MakeModePageDisks(const CTestFolder& folder, tagModePageDisks& disks)
{
    disks.fixedDisk = folder.File("fixed.img");
    disks.bareVolume = folder.File("bare.img");
    disks.stick = folder.File("stick.img");
    const std::string stickVolume = folder.File("stick-volume.img");
    // Three primary partitions and four logical ones: FAT32 first, exFAT after.
    const std::string script =
        "label: dos\n"
        "start=2048, size=81920, type=c\n"
        "start=86016, size=8192, type=7\n"
        "start=96256, size=8192, type=7\n"
        "start=106496, size=57344, type=5\n"
        "start=108544, size=8192, type=7\n"
        "start=118784, size=8192, type=7\n"
        "start=129024, size=8192, type=7\n"
        "start=139264, size=8192, type=7\n";
    // Three primaries at 2048, 86016 and 96256, then an extended partition from 106496 to 106496 +
    // 57344 = 163840 sectors, exactly 80 MiB, holding four logical ones 10240 sectors apart.
    if (!MakeSparseFile(disks.fixedDisk, 80 * kMiB) || !PartitionImage(disks.fixedDisk, script)) return false;
    const std::string fat = folder.File("fixed-fat32.img");
    if (!MakeFat32Image(fat, 40 * kMiB, 512, 1) || !SpliceFile(fat, disks.fixedDisk, 2048 * 512)) return false;
    const uint64_t exfatStarts[] = {86016, 96256, 108544, 118784, 129024, 139264};
    for (size_t i = 0; i < 6; ++i) {
        const std::string volume = folder.File("fixed-exfat" + std::to_string(i) + ".img");
        // The fourth stays without a label: its tile is named by its row.
        const std::string label = i == 3 ? std::string() : "Vol" + std::to_string(i + 2);
        // Labels come out as Vol2, Vol3, Vol4, Vol6 and Vol7; index 3, at sector 118784, stays
        // unlabelled.
        if (!MakeFileSystemImage(volume, "exfat", 4 * kMiB, label) ||
            !SpliceFile(volume, disks.fixedDisk, exfatStarts[i] * 512))
            return false;
    }
    // The bare volume is an exFAT image with no table; the stick wraps its 40 MiB FAT32 volume in
    // a disk with one type-c partition.
    return MakeFileSystemImage(disks.bareVolume, "exfat", 8 * kMiB, "Bare") &&
           MakeFat32Image(stickVolume, 40 * kMiB, 512, 1) && MakeDiskAroundVolume(disks.stick, stickVolume, "c");
}

void OfferDisks(const CTestFolder& folder, const std::vector<std::string>& images, const std::string& removable,
                std::shared_ptr<const std::atomic<bool>> silent)
{
    // The roots are built once here. The factory keeps copies and makes a fresh CStickCatalog each
    // time it is called, and every catalog it makes shares the same silent flag.
    const diskarb::CatalogRoots roots = ImageCatalogRoots(folder, images);
    diskarb::SetMachineDiskCatalogs(
        [roots, removable, silent] { return std::make_shared<const CStickCatalog>(roots, removable, silent); });
}

void DeclareFolderOnSecondPartition(const std::string& fixedDisk, const std::string& folder)
{
    // Both globals are set before the describer that reads them is installed.
    g_fixedDisk = fixedDisk;
    g_boundFolder = folder;
    NORV::SetDestinationDescriber(&DescribeDeclared);
}

void EndScanDriver() { DelScanDrive(GetScanDrive()); }

bool PullOutSearchedDisk(eDiskGoes how)
{
    auto* driver = static_cast<CDataRecoveryScanDriver*>(GetScanDrive());
    NORV::CDRRefPtr<NORV::IDRFileHandle> handle;
    // The start opens the disk only to check it; the search opens it again.
    const bool held = QTest::qWaitFor([&] { return static_cast<bool>(handle = OpenedDeviceHandle(*driver)); }, 20000);
    return held && PullOut(*handle, 0, how);
}

CHomeOnSecondPartition::CHomeOnSecondPartition(const CTestFolder& folder, const std::string& fixedDisk)
    : m_home(folder.File("home"))
{
    // The folder is declared before HOME points at it, so any description of the home path already
    // finds the second partition.
    DeclareFolderOnSecondPartition(fixedDisk, m_home);
    // An unset HOME is remembered as absent, so the destructor unsets it again instead of leaving
    // it set to an empty string.
    if (const char* home = std::getenv("HOME")) {
        m_keptHome = home;
        m_hadHome = true;
    }
    setenv("HOME", m_home.c_str(), 1);
}

CHomeOnSecondPartition::~CHomeOnSecondPartition()
{
    if (m_hadHome)
        setenv("HOME", m_keptHome.c_str(), 1);
    else
        unsetenv("HOME");
}

CListingGate::CListingGate()
{
    std::lock_guard<std::mutex> hold(g_gateLock);
    // Closing the gate also clears a timeout left by an earlier gate, so each gate judges only its
    // own listings.
    g_gateClosed = true;
    g_gateWaitedOut = false;
}

CListingGate::~CListingGate()
{
    // Opening first releases any listing still waiting; the timeout flag is read only afterwards,
    // under the lock.
    Open();
    std::lock_guard<std::mutex> hold(g_gateLock);
    EXPECT_FALSE(g_gateWaitedOut) << "a listing went on past a gate nobody opened";
}

void CListingGate::Open()
{
    std::lock_guard<std::mutex> hold(g_gateLock);
    g_gateClosed = false;
    // Every waiting listing wakes and checks g_gateClosed again under the lock before it goes on.
    g_gateOpened.notify_all();
}

bool CListingGate::Waiting()
{
    std::lock_guard<std::mutex> hold(g_gateLock);
    return g_waitingAtGate > 0;
}

CTestFolder* CModePageDisksTest::s_folder = nullptr;
tagModePageDisks CModePageDisksTest::s_disks;
bool CModePageDisksTest::s_made = false;

void CModePageDisksTest::SetUpTestSuite()
{
    // Made once for the whole suite. s_made records whether every image was built, so each case
    // fails in SetUp instead of working on missing images.
    s_folder = new CTestFolder;
    s_made = MakeModePageDisks(*s_folder, s_disks);
}

void CModePageDisksTest::TearDownTestSuite()
{
    // The catalog factory is cleared before the folder holding the images is deleted.
    diskarb::SetMachineDiskCatalogs(nullptr);
    delete s_folder;
    s_folder = nullptr;
}

void CModePageDisksTest::SetUp()
{
    ASSERT_TRUE(s_made) << "the disk images could not be made";
    // An empty folder places no path on a listed partition, so each case's desktop starts out on
    // no listed drive.
    DeclareFolderOnSecondPartition(s_disks.fixedDisk, std::string());
}

void CModePageDisksTest::TearDown()
{
    // Each case meets the pages as a user who has chosen nothing yet.
    CBaseModeWidget::ForgetLastChoice();
    // Ending the case's driver means the next case's driver lists only what that case offers.
    NORV::SetDestinationDescriber(nullptr);
    EndScanDriver();
}

bool CModePageDisksTest::Load(CBaseModeWidget& page)
{
    page.Initialize();
    // Initialize starts the listing, and the page counts as loaded once it has filled itself; this
    // is polled for up to 20,000 ms.
    return QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000);
}

void CModePageDisksTest::Offer(const std::vector<std::string>& images, bool withStick)
{
    // Without the stick the removable path is empty, so no disk is marked removable; the silent
    // flag is left null.
    OfferDisks(*s_folder, images, withStick ? s_disks.stick : std::string());
}
