// Images built here scanned and recovered through the scan driver, the way
// the pages drive the engine: volumes with live and deleted files, a
// formatted volume, a disk whose partition table is gone, raw carving and an
// APFS container.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CarvingHarness.h"
#include "DiskImageTools.h"
#include "FacadeRun.h"
#include "ImageRoad.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ScanDriverTestBed.h"
#include "Scaner/DRDeepScanHooks.h"

namespace {

using Item = CRecordingTreeCtrl::Item;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeStartSector = 2048;
constexpr unsigned int kTaskLimitSeconds = 120;
constexpr uint32_t kOutcomeSlots = 256;
// $MFT, $MFTMirr, $LogFile, $Volume, $AttrDef, $Bitmap, $Boot, $BadClus,
// $Secure, $UpCase and $Extend's $ObjId, $Quota and $Reparse.
constexpr uint64_t kNtfsSystemFiles = 13;
// The folder of the files carving finds outside every volume.
constexpr char kRawFolder[] = "Raw Format Scan(";

// Bytes no carving parser takes for a file of its own.
std::string RandomBytes(size_t size, unsigned int seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::string Fixture(const std::string& name)
{
    const std::vector<uint8_t> bytes = ReadFixture(name);
    return std::string(bytes.begin(), bytes.end());
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file put on a volume: its path there, its bytes, whether it was deleted afterwards.
struct tagPlacedFile {
    std::string path;
    std::string bytes;
    bool deleted = false;
};

// DCIM { a.jpg, b.jpg }, Docs { notes.txt, old.txt (deleted), Sub { deep.txt } }.
std::vector<tagPlacedFile> VolumeFiles()
{
    return {{"DCIM/a.jpg", RandomBytes(3000, 1)},
            {"DCIM/b.jpg", RandomBytes(70000, 2)},
            {"Docs/notes.txt", RandomBytes(700, 3)},
            {"Docs/old.txt", RandomBytes(9000, 4), true},
            {"Docs/Sub/deep.txt", RandomBytes(1500, 5)}};
}

// An MBR disk whose one partition (type `type`) holds `volume` from sector 2048.
bool MakeDisk(const std::string& disk, const std::string& volume, const std::string& type)
{
    return MakeSparseFile(disk, 48 * kMiB) &&
           PartitionImage(disk, "label: dos\nstart=2048, size=81920, type=" + type + "\n") &&
           SpliceFile(volume, disk, kVolumeStartSector * 512);
}

// Every folder the paths name is made first, in the order they name them,
// then the files are copied in.
bool PutOnFat32(const CTestFolder& folder, const std::string& volume, const std::vector<tagPlacedFile>& files)
{
    std::vector<std::string> folders;
    for (const tagPlacedFile& file : files) {
        std::filesystem::path made;
        for (const auto& part : std::filesystem::path(file.path).parent_path()) {
            made /= part;
            const std::string name = "::" + made.generic_string();
            if (std::find(folders.begin(), folders.end(), name) == folders.end()) folders.push_back(name);
        }
    }
    if (!folders.empty() && !RunMtool("mmd", volume, folders)) return false;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = std::filesystem::path(files[i].path).filename().string();
        const std::string local = folder.MakeFolder("put" + std::to_string(i)) + "/" + name;
        std::ofstream(local, std::ios::binary) << files[i].bytes;
        if (!RunMtool("mcopy", volume, {local, "::" + files[i].path})) return false;
    }
    for (const tagPlacedFile& file : files)
        if (file.deleted && !RunMtool("mdel", volume, {"::" + file.path})) return false;
    return true;
}

// Writes and deletes the files through a mounted volume.
bool PutThroughMount(const std::string& root, const std::vector<tagPlacedFile>& files)
{
    std::error_code failed;
    for (const tagPlacedFile& file : files) {
        std::filesystem::create_directories(std::filesystem::path(root + "/" + file.path).parent_path(), failed);
        std::ofstream(root + "/" + file.path, std::ios::binary) << file.bytes;
    }
    for (const tagPlacedFile& file : files)
        if (file.deleted && !std::filesystem::remove(root + "/" + file.path, failed)) return false;
    return !failed;
}

// How a volume of one kind is made; false when a tool failed, `mounted`
// false when the mount it needs does not work here.
struct tagVolumeKind {
    const char* name;
    const char* rowPrefix;
    const char* partitionType;
    std::function<bool(const CTestFolder&, const std::string&, bool&)> make;
    // Files the file system lists of its own: exFAT's allocation bitmap and
    // up-case table, the NTFS metadata files.
    uint64_t systemFiles;
};

void PrintTo(const tagVolumeKind& kind, std::ostream* out) { *out << kind.name; }

bool MakeFat32Volume(const CTestFolder& folder, const std::string& volume, bool&)
{
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && PutOnFat32(folder, volume, VolumeFiles());
}

bool MakeExfatVolume(const CTestFolder&, const std::string& volume, bool& mounted)
{
    if (!MakeFileSystemImage(volume, "exfat", 40 * kMiB, "EXVOL")) return false;
    CFuseExfatMount mount(volume);
    mounted = !mount.Path().empty();
    return !mounted || (PutThroughMount(mount.Path(), VolumeFiles()) && mount.Unmount());
}

bool MakeNtfsVolume(const CTestFolder& folder, const std::string& volume, bool& mounted)
{
    if (!MakeNtfsImage(volume, 40 * kMiB, 512, 4096, "NTVOL")) return false;
    CFuseNtfsMount mount(volume, folder.MakeFolder("mnt"));
    mounted = !mount.Path().empty();
    return !mounted || (PutThroughMount(mount.Path(), VolumeFiles()) && mount.Unmount());
}

// Relative paths of every file below a folder, by content.
std::multimap<std::string, std::string> RecoveredByContent(const std::string& folder)
{
    std::multimap<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            found.emplace(ReadWhole(entry.path().string()),
                          std::filesystem::relative(entry.path(), folder).generic_string());
    return found;
}

// Whether `recovered` ends with the folders and name of `placed`; a
// folder's name may carry the tree's file count, "DCIM(2Files)".
bool SamePlace(const std::string& recovered, const std::string& placed)
{
    std::vector<std::string> have, want;
    for (const auto& part : std::filesystem::path(recovered)) have.push_back(part.string());
    for (const auto& part : std::filesystem::path(placed)) want.push_back(part.string());
    if (have.size() < want.size() || have.back() != want.back()) return false;
    for (size_t i = 1; i < want.size(); ++i) {
        const std::string& folder = have[have.size() - 1 - i];
        const std::string& expected = want[want.size() - 1 - i];
        if (folder != expected && folder.compare(0, expected.size() + 1, expected + "(") != 0) return false;
    }
    return true;
}

Item* FindFolder(CRecordingTreeCtrl& tree, const std::string& text)
{
    for (Item* item : tree.Subtree())
        if (item->text.compare(0, text.size() + 1, text + "(") == 0) return item;
    return nullptr;
}

int RowStartingWith(const CRecordingListCtrl& list, const std::string& prefix)
{
    const std::vector<std::string> rows = list.Column(0);
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(row);
    return -1;
}

// An image of random bytes holding the files sector-aligned, as files lie
// on disks, with 1 to `maxGap` random sectors before each; false when they
// do not fit.
bool WriteFilesAmongRandomBytes(const std::string& image, const std::vector<std::string>& files, uint64_t imageBytes,
                                uint32_t maxGap)
{
    std::string bytes = RandomBytes(imageBytes, 7);
    std::mt19937 random(11);
    uint64_t offset = 0;
    for (const std::string& file : files) {
        offset += (1 + random() % maxGap) * 512;
        if (offset + file.size() > bytes.size()) return false;
        bytes.replace(offset, file.size(), file);
        offset += (file.size() + 511) / 512 * 512;
    }
    std::ofstream(image, std::ios::binary) << bytes;
    return true;
}

// The whole-disk row of the drive list, -1 without one.
int WholeDiskRow(CDataRecoveryScanDriver& driver, CRecordingListCtrl& list)
{
    for (int row = 0; row < list.GetItemCount(); ++row) {
        tagDiskPartitionInfo info{};
        driver.GetDiskPartitionInfo(list.GetItemData(row), &info, false);
        if (info.kind == 0 || info.kind == 1) return row;
    }
    return -1;
}

// One image as the only drive, scanned and recovered through the facade.
class EndToEndTest : public ::testing::Test {
protected:
    // Also ends the run of an image opened before.
    void Open(const std::string& image)
    {
        TearDown();
        m_driver = MakeImageDriver(m_folder, {image});
        m_run = std::make_unique<CFacadeRun>(*m_driver, kTaskLimitSeconds);
    }
    void TearDown() override
    {
        m_run.reset();
        m_driver.reset();
    }

    // Recovers every file of a tree into a new folder; the files found there
    // by content. The file system's own records without content (NTFS
    // metadata files) fail, so outcomes are checked by name.
    std::multimap<std::string, std::string> RecoverAll(E_TREE_TYPE type)
    {
        const std::string out = m_folder.MakeFolder("recovered" + std::to_string(++m_recoveries)) + "/";
        m_run->TickAll(type);
        EXPECT_TRUE(m_run->Recover(out, type, m_outcomes, kOutcomeSlots));
        EXPECT_FALSE(m_outcomes.empty());
        return RecoveredByContent(out);
    }
    // The scan of a whole source is whole. Below the scanned item lie the
    // carved files' folder and one volume, which lists each file of
    // VolumeFiles once besides the file system's own; each comes back once.
    void ExpectOneVolumeHoldingEachFileOnce(uint64_t systemFiles)
    {
        tagSCAN_DEVICE_READ_INFO read{};
        ASSERT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), 0);
        EXPECT_EQ(read.sourceShrank, 0u) << "a whole source is told cut";
        std::vector<tagTreeCount> roots;
        for (const tagTreeCount& count : m_run->CountFiles(kTreePath, 1))
            if (count.text.compare(0, std::strlen(kRawFolder), kRawFolder) != 0) roots.push_back(count);
        ASSERT_EQ(roots.size(), 1u) << roots.size() << " volume roots";
        EXPECT_EQ(roots[0].files, VolumeFiles().size() + systemFiles) << roots[0].text;
        uint64_t deleted = 0, listedDeleted = 0;
        for (const tagPlacedFile& file : VolumeFiles()) deleted += file.deleted ? 1 : 0;
        for (const tagTreeCount& count : m_run->CountFiles(kTreeDeleted)) listedDeleted += count.files;
        EXPECT_EQ(listedDeleted, deleted);

        if (!CFacadeRun::CanRecover()) return;
        const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
        for (const tagPlacedFile& file : VolumeFiles()) EXPECT_EQ(recovered.count(file.bytes), 1u) << file.path;
    }
    // WriteFilesAmongRandomBytes, then the image opened and deep-scanned
    // whole; false when the files do not fit or the scan fails.
    bool ScanFilesAmongRandomBytes(const std::vector<std::string>& files, uint64_t imageBytes, uint32_t maxGap)
    {
        const std::string image = m_folder.File("raw.img");
        return WriteFilesAmongRandomBytes(image, files, imageBytes, maxGap) && DeepScanWhole(image);
    }
    // The image opened and its whole disk deep-scanned; false when the disk
    // is not listed or the scan fails.
    bool DeepScanWhole(const std::string& image)
    {
        Open(image);
        if (!m_run->ListDrives(kChooseDeep)) return false;
        const int row = WholeDiskRow(*m_driver, m_run->Drives());
        return row >= 0 && m_run->Scan(row);
    }
    // Whether the recovery recorded a success for a file of that name.
    bool RecoveredOk(const std::string& name) const
    {
        return std::any_of(m_outcomes.begin(), m_outcomes.end(),
                           [&](const tagRecoverOutcome& o) { return o.name == name && o.result == 0; });
    }

    CTestFolder m_folder;
    std::unique_ptr<CDataRecoveryScanDriver> m_driver;
    std::unique_ptr<CFacadeRun> m_run;
    std::vector<tagRecoverOutcome> m_outcomes;
    int m_recoveries = 0;
};

class VolumeEndToEndTest : public EndToEndTest, public ::testing::WithParamInterface<tagVolumeKind> {
protected:
    // The parameter's volume holding VolumeFiles in m_volume and, with
    // inDisk, the MBR disk around it in m_disk; the test is skipped when the
    // files cannot be written here.
    void MakeVolume(bool inDisk)
    {
        bool mounted = true;
        ASSERT_TRUE(GetParam().make(m_folder, m_volume, mounted));
        if (!mounted) GTEST_SKIP() << "the volume cannot be mounted here to write its files";
        if (inDisk) {
            ASSERT_TRUE(MakeDisk(m_disk, m_volume, GetParam().partitionType));
        }
    }

    const std::string m_volume = m_folder.File("volume.img");
    const std::string m_disk = m_folder.File("disk.img");
};

TEST_P(VolumeEndToEndTest, LiveAndDeletedFilesComeBackInTheirFolders)
{
    const tagVolumeKind& kind = GetParam();
    MakeVolume(true);
    if (HasFatalFailure() || IsSkipped()) return;
    Open(m_disk);

    ASSERT_TRUE(m_run->ListDrives(kChooseDeleted));
    const int row = RowStartingWith(m_run->Drives(), kind.rowPrefix);
    ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
    ASSERT_TRUE(m_run->Scan(row));
    for (const char* folder : {"DCIM", "Docs", "Sub"})
        EXPECT_TRUE(FindFolder(m_run->Views().pathTree, folder)) << folder;
    EXPECT_TRUE(FindFolder(m_run->Views().deletedTree, "Docs")) << "the deleted file's folder";
    Item* dcim = FindFolder(m_run->Views().pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    std::vector<std::string> listed = m_run->ListFolder(dcim, kTreePath);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a.jpg", "b.jpg"}));

    // Everything ticked from the top: every file placed, live or deleted, is selected.
    m_run->TickAll(kTreePath);
    unsigned long long bytes = 0, placedBytes = 0;
    for (const tagPlacedFile& file : VolumeFiles()) placedBytes += file.bytes.size();
    EXPECT_GE(m_run->TickedFiles(kTreePath, bytes), VolumeFiles().size());
    EXPECT_GE(bytes, placedBytes);

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
    for (const tagPlacedFile& file : VolumeFiles()) {
        SCOPED_TRACE(file.path);
        const auto same = recovered.equal_range(file.bytes);
        ASSERT_NE(same.first, same.second) << "no file recovered byte-identical";
        bool placed = false;
        for (auto at = same.first; at != same.second; ++at) {
            // A deleted FAT entry loses the first character of its short name.
            const std::string want = file.deleted ? file.path.substr(file.path.rfind('/') + 2) : file.path;
            const std::string& have = at->second;
            placed = placed || (file.deleted ? have.size() >= want.size() &&
                                                   have.compare(have.size() - want.size(), want.size(), want) == 0
                                             : SamePlace(have, file.path));
        }
        EXPECT_TRUE(placed) << same.first->second;
        if (!file.deleted) {
            EXPECT_TRUE(RecoveredOk(std::filesystem::path(file.path).filename().string()));
        }
    }
}

// Whichever drivers read the volume (its own scan, the records carving
// finds in its tables and their mirror), the volume has one root and each
// file is listed and recovered once: in the deleted-files scan of its
// partition and in the deep scan of the whole disk.
TEST_P(VolumeEndToEndTest, EveryFileIsFiledOnceUnderOneRoot)
{
    const tagVolumeKind& kind = GetParam();
    MakeVolume(true);
    if (HasFatalFailure() || IsSkipped()) return;
    for (const E_CHOOSE_BUTTON_INDEX mode : {kChooseDeleted, kChooseDeep}) {
        SCOPED_TRACE(mode == kChooseDeep ? "deep scan of the disk" : "deleted-files scan of the partition");
        Open(m_disk);
        ASSERT_TRUE(m_run->ListDrives(mode));
        const int row = mode == kChooseDeep ? WholeDiskRow(*m_driver, m_run->Drives())
                                            : RowStartingWith(m_run->Drives(), kind.rowPrefix);
        ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
        ASSERT_TRUE(m_run->Scan(row));
        ExpectOneVolumeHoldingEachFileOnce(kind.systemFiles);
    }
}

// A volume image without a partition table (a USB stick, a memory card, a
// copy of one partition) is offered in every mode as the disk's one
// partition; the disk's own row reads as any image's, and each mode finds
// every file once.
TEST_P(VolumeEndToEndTest, AVolumeWithoutATableIsScannedInEveryMode)
{
    const tagVolumeKind& kind = GetParam();
    MakeVolume(false);
    if (HasFatalFailure() || IsSkipped()) return;
    for (const E_CHOOSE_BUTTON_INDEX mode : {kChooseDeleted, kChooseFormatted, kChooseDeep, kChooseLostPartition}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Open(m_volume);
        ASSERT_TRUE(m_run->ListDrives(mode));
        const std::vector<std::string> rows = m_run->Drives().Column(0);
        const int volumeRow = RowStartingWith(m_run->Drives(), kind.rowPrefix);
        const int diskRow = WholeDiskRow(*m_driver, m_run->Drives());
        if (mode == kChooseLostPartition) {
            ASSERT_GE(diskRow, 0) << ::testing::PrintToString(rows);
            EXPECT_EQ(rows[static_cast<size_t>(diskRow)], "volume.img");
            ASSERT_TRUE(m_run->SearchPartitions(diskRow));
            ASSERT_GE(m_run->FoundPartitions().GetItemCount(), 1) << "the volume is found";
            tagDiskPartitionInfo found{};
            m_driver->GetDiskPartitionInfo(m_run->FoundPartitions().GetItemData(0), &found, true);
            EXPECT_EQ(found.startSector, 0u);
            ASSERT_TRUE(m_run->Scan(0));
        } else {
            ASSERT_GE(volumeRow, 0) << ::testing::PrintToString(rows);
            tagDiskPartitionInfo offered{};
            m_driver->GetDiskPartitionInfo(m_run->Drives().GetItemData(volumeRow), &offered, false);
            EXPECT_EQ(offered.startSector, 0u);
            if (mode == kChooseDeep) {
                ASSERT_GE(diskRow, 0) << ::testing::PrintToString(rows);
                EXPECT_EQ(rows[static_cast<size_t>(diskRow)], "volume.img");
            }
            ASSERT_TRUE(m_run->Scan(mode == kChooseDeep ? diskRow : volumeRow));
        }
        ExpectOneVolumeHoldingEachFileOnce(kind.systemFiles);
    }
}

// A volume whose device ends before the volume does (an image cut short,
// its boot sector intact) is not scanned whole in any mode: the scan ends as
// one whose source was lost or cut, never as complete. The same volume
// uncut is whole.
TEST_F(EndToEndTest, AVolumeItsDeviceEndsBeforeIsNotScannedWhole)
{
    struct tagCase {
        const char* why;
        E_CHOOSE_BUTTON_INDEX mode;
        unsigned sectorBytes;
        bool cut;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"deleted files of the whole volume", kChooseDeleted, 512, false},
        {"deep scan of the whole volume", kChooseDeep, 512, false},
        {"deleted files of a whole volume of 4 KiB sectors", kChooseDeleted, 4096, false},
        {"deep scan of a whole volume of 4 KiB sectors", kChooseDeep, 4096, false},
        {"deleted files of a volume cut to 1 MiB", kChooseDeleted, 512, true},
        {"deep scan of a volume cut to 1 MiB", kChooseDeep, 512, true},
        {"deep scan of a volume of 4 KiB sectors cut to 1 MiB", kChooseDeep, 4096, true},
    };
    // clang-format on
    int made = 0;
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string volume = m_folder.File("volume-" + std::to_string(++made) + ".img");
        ASSERT_TRUE(MakeFat32Image(volume, 40 * kMiB, c.sectorBytes, 1));
        if (c.cut) {
            ASSERT_EQ(::truncate(volume.c_str(), static_cast<off_t>(kMiB)), 0);
        }
        Open(volume);
        ASSERT_TRUE(m_run->ListDrives(c.mode));
        const int row = c.mode == kChooseDeep ? WholeDiskRow(*m_driver, m_run->Drives())
                                              : RowStartingWith(m_run->Drives(), "(FAT32)");
        ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
        ASSERT_TRUE(m_run->Scan(row));
        tagSCAN_DEVICE_READ_INFO read{};
        ASSERT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), 0);
        EXPECT_EQ(read.sourceShrank, c.cut ? 1u : 0u);
    }
}

// The step a deep scan runs once on its own thread before it carves, then
// the filter the engine wired.
std::function<void()> g_beforeCarving;
NORV::IDRDeepScanFilter* (*g_wiredFilter)(NORV::CDRDeepScan*) = nullptr;

NORV::IDRDeepScanFilter* StepThenWiredFilter(NORV::CDRDeepScan* scan)
{
    if (g_beforeCarving) std::exchange(g_beforeCarving, nullptr)();
    return g_wiredFilter ? g_wiredFilter(scan) : nullptr;
}

// A disk whose size went to 0 during a deep scan (a loop device whose image
// was emptied and measured again, as a reader reports a card taken out) ends
// the scan lost, and a recovery of what it found keeps no file: every row
// says the source went.
TEST_F(EndToEndTest, ADiskWhoseSizeWentToZeroDuringAScanIsLost)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    const std::string volume = m_folder.File("volume.img"), disk = m_folder.File("disk.img");
    bool mounted = true;
    ASSERT_TRUE(MakeFat32Volume(m_folder, volume, mounted));
    ASSERT_TRUE(MakeDisk(disk, volume, "c"));
    const CAttachedLoop loop(disk);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    TearDown();
    m_driver = MakeMachineImageDriver({});
    m_run = std::make_unique<CFacadeRun>(*m_driver, kTaskLimitSeconds);
    const tagImageRoad road = ChooseImageRoad(*m_run, *m_driver, loop.Node(), kChooseDeep);
    ASSERT_GE(road.scanRow, 0) << road.failure;

    const NORV::tagDeepScanHooks wired = NORV::GetDeepScanHooks();
    NORV::tagDeepScanHooks hooks = wired;
    g_wiredFilter = wired.createFilter;
    hooks.createFilter = &StepThenWiredFilter;
    bool shrunk = false;
    g_beforeCarving = [&] { shrunk = ::truncate(disk.c_str(), 0) == 0 && RunTool({"losetup", "-c", loop.Node()}); };
    NORV::SetDeepScanHooks(hooks);
    const bool scanned = m_run->Scan(road.scanRow);
    NORV::SetDeepScanHooks(wired);
    g_beforeCarving = nullptr;
    ASSERT_TRUE(scanned);
    ASSERT_TRUE(shrunk) << "the disk was not emptied during the scan";
    tagSCAN_DEVICE_READ_INFO read{};
    ASSERT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), 0);
    EXPECT_EQ(read.sourceShrank, 1u);
    const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
    EXPECT_TRUE(recovered.empty()) << recovered.size() << " files kept";
    for (const tagRecoverOutcome& outcome : m_outcomes)
        EXPECT_EQ(outcome.result, NORV::kOutcomeSourceLost) << outcome.name;
}

TEST_F(EndToEndTest, NtfsVolumeOfAWipedTableHasOneRoot)
{
    const std::string volume = m_folder.File("volume.img"), disk = m_folder.File("disk.img");
    bool mounted = true;
    ASSERT_TRUE(MakeNtfsVolume(m_folder, volume, mounted));
    if (!mounted) GTEST_SKIP() << "the volume cannot be mounted here to write its files";
    ASSERT_TRUE(MakeDisk(disk, volume, "7"));
    ASSERT_TRUE(WriteFileBytes(disk, 446, std::vector<uint8_t>(64, 0)));
    Open(disk);
    ASSERT_TRUE(m_run->ListDrives(kChooseDeep));
    const int row = WholeDiskRow(*m_driver, m_run->Drives());
    ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
    ASSERT_TRUE(m_run->Scan(row));
    ExpectOneVolumeHoldingEachFileOnce(kNtfsSystemFiles);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VolumeEndToEndTest,
                         ::testing::Values(tagVolumeKind{"Fat32", "(FAT32)", "c", &MakeFat32Volume, 0},
                                           tagVolumeKind{"Exfat", "(ExFat)", "7", &MakeExfatVolume, 2},
                                           tagVolumeKind{"Ntfs", "(NTFS)", "7", &MakeNtfsVolume, kNtfsSystemFiles}),
                         [](const ::testing::TestParamInfo<tagVolumeKind>& info) { return info.param.name; });

// Files with real content, so that carving finds them with their exact sizes.
const std::vector<std::string> kCarvedFixtures = {"jfif.jpg", "plain.png", "exif.jpg", "progressive.jpg"};

void ExpectEveryFixture(const std::multimap<std::string, std::string>& recovered)
{
    for (const std::string& name : kCarvedFixtures)
        EXPECT_NE(recovered.find(Fixture(name)), recovered.end()) << name << " is not recovered byte-identical";
}

TEST_F(EndToEndTest, FormattedFat32VolumeHasItsFilesCarvedBack)
{
    const std::string volume = m_folder.File("volume.img"), disk = m_folder.File("disk.img");
    ASSERT_TRUE(MakeFat32Image(volume, 40 * kMiB, 512, 1));
    std::vector<tagPlacedFile> files;
    for (const std::string& name : kCarvedFixtures) files.push_back({"DCIM/" + name, Fixture(name)});
    ASSERT_TRUE(PutOnFat32(m_folder, volume, files));
    // A new file system over the old one: the data area keeps the files.
    ASSERT_TRUE(RunTool({"mkfs.vfat", "-F", "32", "-S", "512", "-s", "1", volume}));
    ASSERT_TRUE(MakeDisk(disk, volume, "c"));
    Open(disk);

    ASSERT_TRUE(m_run->ListDrives(kChooseFormatted));
    const int row = RowStartingWith(m_run->Drives(), "(FAT32)");
    ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
    ASSERT_TRUE(m_run->Scan(row));
    EXPECT_FALSE(FindFolder(m_run->Views().pathTree, "DCIM")) << "the old folders are gone";
    uint64_t typed = 0;
    for (const tagTreeCount& count : m_run->CountFiles(kTreeFileType)) typed += count.files;
    EXPECT_GE(typed, kCarvedFixtures.size());

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    ExpectEveryFixture(RecoverAll(kTreeFileType));
}

// CARD { DCIM { a.jpg, b.jpg }, Docs { notes.txt, Sub { deep.txt } } }.
std::vector<tagPlacedFile> LiveVolumeFiles()
{
    std::vector<tagPlacedFile> files = VolumeFiles();
    files.erase(std::remove_if(files.begin(), files.end(), [](const tagPlacedFile& f) { return f.deleted; }),
                files.end());
    return files;
}

// CARD { Docs { notes.txt, Sub { deep.txt, Deeper { two files } } } }: the
// folders lie one after the other, before every file.
std::vector<tagPlacedFile> ThreeLevelFiles()
{
    return {{"Docs/notes.txt", RandomBytes(700, 3)},
            {"Docs/Sub/deep.txt", RandomBytes(1500, 5)},
            {"Docs/Sub/Deeper/deeper.txt", RandomBytes(2500, 6)},
            {"Docs/Sub/Deeper/a rather long name of the deepest file.txt", RandomBytes(4100, 8)}};
}

// The files on a FAT32 volume "CARD" in an MBR disk whose partition entries are zeroed.
bool MakeWipedDisk(const CTestFolder& folder, const std::string& disk, const std::vector<tagPlacedFile>& files)
{
    const std::string volume = folder.File("volume.img");
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && RunTool({"fatlabel", volume, "CARD"}) &&
           PutOnFat32(folder, volume, files) && MakeDisk(disk, volume, "c") &&
           WriteFileBytes(disk, 446, std::vector<uint8_t>(64, 0));
}

class WipedTableEndToEndTest : public EndToEndTest {
protected:
    // Partition search of the whole disk, then the scan of what it lists.
    void SearchAndScan(const std::vector<tagPlacedFile>& files = LiveVolumeFiles())
    {
        const std::string disk = m_folder.File("disk.img");
        m_files = files;
        ASSERT_TRUE(MakeWipedDisk(m_folder, disk, m_files));
        Open(disk);
        ASSERT_TRUE(m_run->ListDrives(kChooseLostPartition));
        const int row = WholeDiskRow(*m_driver, m_run->Drives());
        ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
        ASSERT_TRUE(m_run->SearchPartitions(row));
        ASSERT_GE(m_run->FoundPartitions().GetItemCount(), 1) << "the lost volume is found";
        tagDiskPartitionInfo found{};
        m_driver->GetDiskPartitionInfo(m_run->FoundPartitions().GetItemData(0), &found, true);
        EXPECT_EQ(found.startSector, kVolumeStartSector);
        EXPECT_STREQ(found.name, "CARD");
        // The scan of the whole disk meets the lost volume through the grouping of its carved structures.
        if (!NORV::GetDeepScanHooks().createFilter) GTEST_SKIP() << "the structure grouping is not installed";
        ASSERT_TRUE(m_run->Scan(0));
    }

    std::vector<tagPlacedFile> m_files;
};

TEST_F(WipedTableEndToEndTest, LostPartitionIsFoundAndItsFirstFolderRecovered)
{
    SearchAndScan();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(FindFolder(m_run->Views().pathTree, "DCIM"));

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
    for (const tagPlacedFile& file : m_files) {
        if (file.path.compare(0, 5, "DCIM/") != 0) continue;
        const auto at = recovered.find(file.bytes);
        ASSERT_NE(at, recovered.end()) << file.path;
        EXPECT_TRUE(SamePlace(at->second, file.path)) << at->second;
    }
}

// Folders whose blocks the carving never met are read from the rebuilt root.
TEST_F(WipedTableEndToEndTest, LostPartitionKeepsEveryFolder)
{
    SearchAndScan();
    if (HasFatalFailure() || IsSkipped()) return;
    for (const char* folder : {"DCIM", "Docs", "Sub"})
        EXPECT_TRUE(FindFolder(m_run->Views().pathTree, folder)) << folder;

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
    for (const tagPlacedFile& file : m_files) {
        const auto at = recovered.find(file.bytes);
        ASSERT_NE(at, recovered.end()) << file.path;
        EXPECT_TRUE(SamePlace(at->second, file.path)) << at->second;
    }
}

// A folder three levels down that the rebuilt volume knows only by its
// entry in its parent's folder is still read, in the lost-partition scan and
// in the deep scan of the whole disk.
TEST_F(WipedTableEndToEndTest, FoldersThreeLevelsDownKeepTheirFiles)
{
    for (const E_CHOOSE_BUTTON_INDEX mode : {kChooseLostPartition, kChooseDeep}) {
        SCOPED_TRACE(mode == kChooseDeep ? "deep scan of the disk" : "scan of the lost partition");
        if (mode == kChooseLostPartition) {
            SearchAndScan(ThreeLevelFiles());
        } else {
            Open(m_folder.File("disk.img"));
            ASSERT_TRUE(m_run->ListDrives(kChooseDeep));
            const int row = WholeDiskRow(*m_driver, m_run->Drives());
            ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
            ASSERT_TRUE(m_run->Scan(row));
        }
        if (HasFatalFailure() || IsSkipped()) return;
        for (const char* folder : {"Docs", "Sub", "Deeper"})
            EXPECT_TRUE(FindFolder(m_run->Views().pathTree, folder)) << folder;

        if (!CFacadeRun::CanRecover()) continue;
        const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
        for (const tagPlacedFile& file : m_files) {
            const auto at = recovered.find(file.bytes);
            ASSERT_NE(at, recovered.end()) << file.path;
            EXPECT_TRUE(SamePlace(at->second, file.path)) << at->second;
            EXPECT_TRUE(RecoveredOk(std::filesystem::path(file.path).filename().string())) << file.path;
        }
    }
}

TEST_F(EndToEndTest, RawImageHasEveryFileBetweenRandomBytesCarved)
{
    std::vector<std::string> files;
    for (const std::string& name : kCarvedFixtures) files.push_back(Fixture(name));
    ASSERT_TRUE(ScanFilesAmongRandomBytes(files, 24 * kMiB, 4000));
    uint64_t typed = 0;
    for (const tagTreeCount& count : m_run->CountFiles(kTreeFileType)) typed += count.files;
    EXPECT_GE(typed, kCarvedFixtures.size());

    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    ExpectEveryFixture(RecoverAll(kTreeFileType));
}

// Every fixture of the carving tests, and the second tags of the formats the
// fixtures show only one way: an ID3 v2.2 MP3 and a compressed SWF.
std::vector<std::string> EveryFormatFixture()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(TOLVAREC_PARSER_FIXTURES))
        if (entry.path().extension() != ".sh") files.push_back(Fixture(entry.path().filename().string()));
    std::sort(files.begin(), files.end());
    std::string id3v22 = Fixture("id3v1.mp3");
    id3v22[3] = '\x02';
    files.push_back(id3v22);
    const std::string swf = Fixture("swf.swf");
    uLongf packed = compressBound(static_cast<uLong>(swf.size() - 8));
    std::string cws(8 + packed, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&cws[8]), &packed, reinterpret_cast<const Bytef*>(swf.data() + 8),
                       static_cast<uLong>(swf.size() - 8)),
              Z_OK);
    cws.resize(8 + packed);
    std::copy(swf.begin(), swf.begin() + 8, cws.begin());
    cws[0] = 'C';
    files.push_back(cws);
    return files;
}

// On an image nobody touched, no carved file is taken for one whose source
// changed: whichever of its format's tags the carver matched, the copy keeps.
TEST_F(EndToEndTest, EveryCarvedFormatFromAnUnchangedImageIsKept)
{
    ASSERT_TRUE(ScanFilesAmongRandomBytes(EveryFormatFixture(), 16 * kMiB, 8));
    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    RecoverAll(kTreeFileType);
    size_t kept = 0;
    for (const tagRecoverOutcome& outcome : m_outcomes) {
        EXPECT_NE(outcome.result, NORV::kOutcomeSourceChanged) << outcome.name << " was thrown away";
        kept += outcome.result == NORV::kOutcomeSuccess ? 1 : 0;
    }
    EXPECT_GE(kept, EveryFormatFixture().size() / 2);
}

// A FAT32 volume holding the files, made anew, in an MBR disk.
bool MakeFat32CardDisk(const CTestFolder& folder, const std::string& disk, const std::vector<tagPlacedFile>& files)
{
    const std::string volume = folder.File("volume.img");
    std::filesystem::remove(volume);
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && PutOnFat32(folder, volume, files) &&
           MakeDisk(disk, volume, "c");
}

// A whole disk deep-scanned, then changed: each volume the scan found in it
// is checked where it lies, and the drive measured again, before any of its
// files is written; nothing the volume held comes back as zeros.
TEST_F(EndToEndTest, AWholeDiskChangedSinceItsScanWritesNoneOfItsVolumesFiles)
{
    struct tagCase {
        const char* why;
        std::function<void(const std::string&)> change;
    };
    const tagCase kCases[] = {
        {"zeroed",
         [](const std::string& disk) { std::ofstream(disk, std::ios::binary) << std::string(48 * kMiB, '\0'); }},
        {"cut inside its volume",
         [](const std::string& disk) { ASSERT_EQ(truncate(disk.c_str(), (kVolumeStartSector + 2048) * 512), 0); }},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string disk = m_folder.File("disk.img");
        ASSERT_TRUE(MakeFat32CardDisk(m_folder, disk, LiveVolumeFiles()));
        ASSERT_TRUE(DeepScanWhole(disk));
        c.change(disk);
        if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
        const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
        for (const tagPlacedFile& file : LiveVolumeFiles()) {
            const std::string name = std::filesystem::path(file.path).filename().string();
            EXPECT_FALSE(RecoveredOk(name)) << name;
            EXPECT_EQ(recovered.count(file.bytes), 0u) << name;
            EXPECT_EQ(recovered.count(std::string(file.bytes.size(), '\0')), 0u) << name << " came back as zeros";
        }
    }
}

// The records of the files a folder of the path tree lists.
std::vector<int64_t> FileIdsOf(CRecordingTreeCtrl& tree, Item* folder)
{
    std::vector<int64_t> ids;
    const auto* data = static_cast<const tagPATH_ITEM_DATA*>(tree.GetItemData(folder));
    for (const tagFILE_LINK* link = data ? data->files : nullptr; link && ids.size() < kOutcomeSlots; link = link->next)
        ids.push_back(link->fileId);
    return ids;
}

// The copy of one file asks whether its source changed, as the recovery
// does: after a whole-disk scan that is the volume the file lies in, which
// the disk around it says nothing of.
TEST_F(EndToEndTest, TheSingleFileCopyChecksTheFilesOwnVolumeAfterAWholeDiskScan)
{
    const std::string disk = m_folder.File("disk.img");
    ASSERT_TRUE(MakeFat32CardDisk(m_folder, disk, LiveVolumeFiles()));
    ASSERT_TRUE(DeepScanWhole(disk));
    Item* dcim = FindFolder(m_run->Views().pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    const std::vector<int64_t> ids = FileIdsOf(m_run->Views().pathTree, dcim);
    ASSERT_EQ(ids.size(), 2u);
    NORV::IDRProductAdapter* adapter = m_driver->GetAdapter();
    for (const int64_t id : ids) EXPECT_FALSE(adapter->IsSourceChanged(static_cast<unsigned long long>(id)));
    // The volume's boot sector and its copy wiped; the disk keeps its size.
    const std::vector<uint8_t> zeros(512, 0);
    ASSERT_TRUE(WriteFileBytes(disk, kVolumeStartSector * 512, zeros));
    ASSERT_TRUE(WriteFileBytes(disk, (kVolumeStartSector + 6) * 512, zeros));
    for (const int64_t id : ids) EXPECT_TRUE(adapter->IsSourceChanged(static_cast<unsigned long long>(id)));
}

TEST_F(EndToEndTest, ApfsContainerHasItsVolumeFoundAndItsRootNamed)
{
    const std::string container = m_folder.File("apfs.img"), disk = m_folder.File("disk.img");
    if (!MakeFileSystemImage(container, "apfs", 128 * kMiB, "Orchard")) GTEST_SKIP() << "mkapfs is not here";
    ASSERT_TRUE(MakeSparseFile(disk, 136 * kMiB));
    ASSERT_TRUE(
        PartitionImage(disk, "label: gpt\nstart=2048, size=262144, type=7C3457EF-0000-11AA-AA11-00306543ECAC\n"));
    ASSERT_TRUE(SpliceFile(container, disk, kVolumeStartSector * 512));
    Open(disk);

    ASSERT_TRUE(m_run->ListDrives(kChooseDeleted));
    const int row = CFacadeRun::RowOf(m_run->Drives(), "(APFS)Orchard");
    ASSERT_GE(row, 0) << ::testing::PrintToString(m_run->Drives().Column(0));
    ASSERT_TRUE(m_run->Scan(row));
    const std::vector<Item*> top = m_run->Views().pathTree.TopItems();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front()->text.compare(0, 8, "Orchard("), 0) << top.front()->text;
}

// A JPEG of `bytes` bytes: a fixture with comment segments after its start
// marker, so that carving ends it where a camera's picture of that size ends.
std::string JpegOfSize(size_t bytes)
{
    const std::string picture = Fixture("jfif.jpg");
    // A segment is its marker, its length (which counts itself) and at most
    // 65533 bytes of text; no text byte is 0xFF, which could read as a marker.
    constexpr size_t kMaxSegment = 2 + 0xFFFF;
    std::string segments;
    size_t left = bytes > picture.size() ? bytes - picture.size() : 0;
    for (unsigned int seed = 20; left >= 4; ++seed) {
        // A rest of 1 to 3 bytes cannot be a segment: the one before leaves room.
        size_t segment = std::min(left, kMaxSegment);
        if (left - segment > 0 && left - segment < 4) segment -= 4;
        std::string text = RandomBytes(segment - 4, seed);
        for (char& byte : text) byte = static_cast<char>(byte & 0x7F);
        const size_t length = segment - 2;
        segments +=
            std::string("\xFF\xFE", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + text;
        left -= segment;
    }
    return picture.substr(0, 2) + segments + picture.substr(2);
}

// Pictures carving finds as well as the file system, a text it does not,
// and a deleted file.
std::vector<tagPlacedFile> RoadFiles()
{
    return {{"DCIM/camera.jpg", JpegOfSize(132898)},
            {"DCIM/exif.jpg", Fixture("exif.jpg")},
            {"DCIM/plain.png", Fixture("plain.png")},
            {"Docs/notes.txt", RandomBytes(7000, 3)},
            {"Docs/old.txt", RandomBytes(9000, 4), true}};
}

// How one kind of unchanged image is made; false when a tool failed,
// `made` false when what it needs (a mount, a tool) is missing here.
struct tagRoadImage {
    const char* name;
    std::function<bool(const CTestFolder&, const std::string&, bool&)> make;
    // The modes that must offer the image, besides the deep scan every image offers.
    std::vector<E_CHOOSE_BUTTON_INDEX> offered;
    // Whether the deep scan finds the files only in a volume it rebuilds.
    bool rebuilt = false;
};

bool MakeFat32Disk(const CTestFolder& folder, const std::string& image, bool&)
{
    return MakeFat32CardDisk(folder, image, RoadFiles());
}

bool MakeExfatDisk(const CTestFolder& folder, const std::string& image, bool& made)
{
    const std::string volume = folder.File("volume.img");
    if (!MakeFileSystemImage(volume, "exfat", 40 * kMiB, "EXVOL")) return false;
    CFuseExfatMount mount(volume);
    made = !mount.Path().empty();
    return !made || (PutThroughMount(mount.Path(), RoadFiles()) && mount.Unmount() && MakeDisk(image, volume, "7"));
}

// 4 KiB clusters; the files of one folder are compressed, which ntfs-3g
// does for the files made in a folder marked compressed. A deleted file held
// a picture 1 KiB into it, inside its first cluster, and its record was
// taken again by new files: only carving finds the picture.
bool MakeNtfsDisk(const CTestFolder& folder, const std::string& image, bool& made)
{
    const std::string volume = folder.File("volume.img");
    if (!MakeNtfsImage(volume, 40 * kMiB, 512, 4096, "NTVOL")) return false;
    CFuseNtfsMount mount(volume, folder.MakeFolder("mnt"));
    made = !mount.Path().empty();
    if (!made) return true;
    constexpr uint32_t kCompressedAttribute = 0x800;
    const std::string packed = mount.Path() + "/Packed";
    uint32_t attributes = 0;
    if (mkdir(packed.c_str(), 0755) != 0 ||
        getxattr(packed.c_str(), "system.ntfs_attrib", &attributes, sizeof(attributes)) != sizeof(attributes))
        return false;
    attributes |= kCompressedAttribute;
    if (setxattr(packed.c_str(), "system.ntfs_attrib", &attributes, sizeof(attributes), 0) != 0) return false;
    std::vector<tagPlacedFile> files = RoadFiles();
    files.push_back({"Packed/report.txt", std::string(60000, 'r') + RandomBytes(3000, 9)});
    files.push_back({"Packed/camera.jpg", JpegOfSize(40000)});
    files.push_back({"bundle.bin", RandomBytes(1024, 10) + JpegOfSize(132898) + RandomBytes(3000, 11), true});
    if (!PutThroughMount(mount.Path(), files)) return false;
    std::vector<tagPlacedFile> later;
    for (int i = 0; i < 6; ++i) later.push_back({"later" + std::to_string(i) + ".txt", RandomBytes(100, 12 + i)});
    return PutThroughMount(mount.Path(), later) && mount.Unmount() && MakeDisk(image, volume, "7");
}

// A FAT32 volume with files that was then made an APFS container, which
// writes its structures over the volume's start: the deep scan rebuilds the
// volume from its tables and folders. Reserved sectors keep the tables
// clear of the container's first blocks; mkapfs makes no smaller container
// than 128 MiB.
bool MakeApfsOverFat32(const CTestFolder& folder, const std::string& image, bool& made)
{
    if (!MakeSparseFile(image, 128 * kMiB) ||
        !RunTool({"mkfs.vfat", "-F", "32", "-S", "512", "-s", "1", "-R", "600", image}) ||
        !PutOnFat32(folder, image, RoadFiles()))
        return false;
    made = RunTool({"mkapfs", image});
    return true;
}

bool MakeLostPartitionDisk(const CTestFolder& folder, const std::string& image, bool&)
{
    return MakeWipedDisk(folder, image, RoadFiles());
}

bool MakeCarvingImage(const CTestFolder&, const std::string& image, bool&)
{
    return WriteFilesAmongRandomBytes(image, EveryFormatFixture(), 16 * kMiB, 8);
}

void PrintTo(const tagRoadImage& image, std::ostream* out) { *out << image.name; }

const char* ModeName(E_CHOOSE_BUTTON_INDEX mode)
{
    switch (mode) {
    case kChooseDeleted: return "deleted";
    case kChooseFormatted: return "formatted";
    case kChooseLostPartition: return "partition";
    default: return "deep";
    }
}

class UnchangedImageRoadTest : public EndToEndTest, public ::testing::WithParamInterface<tagRoadImage> {};

// Every way the scan benchmark takes through an image nobody touched since
// its scan keeps every copy: no check takes the unchanged source for a
// changed one, whatever read it (a volume's own scan, a volume rebuilt from
// what was left, carving) and whatever the cluster size around it.
TEST_P(UnchangedImageRoadTest, EveryRoadKeepsEveryCopy)
{
    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    const tagRoadImage& kind = GetParam();
    const std::string image = m_folder.File("image.img");
    bool made = true;
    ASSERT_TRUE(kind.make(m_folder, image, made));
    if (!made) GTEST_SKIP() << "the image cannot be made here";
    for (const E_CHOOSE_BUTTON_INDEX mode : {kChooseDeleted, kChooseFormatted, kChooseDeep, kChooseLostPartition}) {
        SCOPED_TRACE(ModeName(mode));
        Open(image);
        const tagImageRoad road = ChooseImageRoad(*m_run, *m_driver, image, mode);
        const bool required =
            mode == kChooseDeep || std::find(kind.offered.begin(), kind.offered.end(), mode) != kind.offered.end();
        if (road.scanRow < 0) {
            EXPECT_FALSE(required) << road.failure;
            continue;
        }
        ASSERT_TRUE(m_run->Scan(road.scanRow));
        tagSCAN_DEVICE_READ_INFO read{};
        ASSERT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), 0);
        EXPECT_EQ(read.sourceShrank, 0u) << "an unchanged image is told cut";
        const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
        for (const tagRecoverOutcome& outcome : m_outcomes)
            EXPECT_EQ(outcome.result, NORV::kOutcomeSuccess) << outcome.name << " (" << outcome.size << " bytes)";
        if (!kind.rebuilt || mode != kChooseDeep) continue;
        // Every live file of the volume the deep scan rebuilt comes back whole, under its own name.
        for (const tagPlacedFile& file : RoadFiles()) {
            if (file.deleted) continue;
            const auto at = recovered.find(file.bytes);
            ASSERT_NE(at, recovered.end()) << file.path;
            EXPECT_TRUE(SamePlace(at->second, file.path)) << at->second;
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Images, UnchangedImageRoadTest, ::testing::Values(
    tagRoadImage{"Fat32", &MakeFat32Disk, {kChooseDeleted, kChooseFormatted, kChooseLostPartition}},
    tagRoadImage{"Exfat", &MakeExfatDisk, {kChooseDeleted, kChooseFormatted, kChooseLostPartition}},
    tagRoadImage{"Ntfs4KiBCompressed", &MakeNtfsDisk, {kChooseDeleted, kChooseFormatted, kChooseLostPartition}},
    tagRoadImage{"Fat32ReformattedAsApfs", &MakeApfsOverFat32, {kChooseDeleted, kChooseFormatted}, true},
    tagRoadImage{"LostPartition", &MakeLostPartitionDisk, {kChooseLostPartition}},
    tagRoadImage{"Carving", &MakeCarvingImage, {}}),
    [](const ::testing::TestParamInfo<tagRoadImage>& info) { return info.param.name; });
// clang-format on

}  // namespace
