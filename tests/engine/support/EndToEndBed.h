// The bed of the end-to-end tests: images built here with the files they
// hold, opened as the only drive and scanned and recovered through the
// facade, and the files that come back.
#pragma once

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

inline constexpr uint64_t kMiB = 1024 * 1024;
inline constexpr uint64_t kVolumeStartSector = 2048;
inline constexpr unsigned int kTaskLimitSeconds = 120;
inline constexpr uint32_t kOutcomeSlots = 256;
// $MFT, $MFTMirr, $LogFile, $Volume, $AttrDef, $Bitmap, $Boot, $BadClus,
// $Secure, $UpCase and $Extend's $ObjId, $Quota and $Reparse.
inline constexpr uint64_t kNtfsSystemFiles = 13;
// The folder of the files carving finds outside every volume.
inline constexpr char kRawFolder[] = "Raw Format Scan(";

// Bytes no carving parser takes for a file of its own.
inline std::string RandomBytes(size_t size, unsigned int seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

inline std::string Fixture(const std::string& name)
{
    const std::vector<uint8_t> bytes = ReadFixture(name);
    return std::string(bytes.begin(), bytes.end());
}

inline std::string ReadWhole(const std::string& path)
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
inline std::vector<tagPlacedFile> VolumeFiles()
{
    return {{"DCIM/a.jpg", RandomBytes(3000, 1)},
            {"DCIM/b.jpg", RandomBytes(70000, 2)},
            {"Docs/notes.txt", RandomBytes(700, 3)},
            {"Docs/old.txt", RandomBytes(9000, 4), true},
            {"Docs/Sub/deep.txt", RandomBytes(1500, 5)}};
}

// An MBR disk whose one partition (type `type`) holds `volume` from sector 2048.
inline bool MakeDisk(const std::string& disk, const std::string& volume, const std::string& type)
{
    return MakeSparseFile(disk, 48 * kMiB) &&
           PartitionImage(disk, "label: dos\nstart=2048, size=81920, type=" + type + "\n") &&
           SpliceFile(volume, disk, kVolumeStartSector * 512);
}

// A 64-MiB MBR disk whose one FAT32 volume, from sector 2048, holds a
// folder "texts" of `files` small text files; false when a tool failed.
inline bool MakeTextFolderDisk(const CTestFolder& folder, const std::string& disk, int files)
{
    constexpr uint64_t kDiskBytes = 64 * kMiB;
    const std::string volume = folder.File("volume.img");
    if (!MakeSparseFile(disk, kDiskBytes) || !PartitionImage(disk, "start=2048, type=c\n") ||
        !MakeFat32Image(volume, kDiskBytes - kVolumeStartSector * 512, 512, 1) ||
        !RunMtool("mmd", volume, {"::/texts"}))
        return false;
    std::vector<std::string> args;
    for (int i = 0; i < files; ++i) {
        args.push_back(folder.File("text " + std::to_string(i) + ".txt"));
        std::ofstream(args.back()) << "words of file " << i << "\n";
    }
    args.push_back("::/texts");
    return RunMtool("mcopy", volume, args) && SpliceFile(volume, disk, kVolumeStartSector * 512);
}

// Every folder the paths name is made first, in the order they name them,
// then the files are copied in.
inline bool PutOnFat32(const CTestFolder& folder, const std::string& volume, const std::vector<tagPlacedFile>& files)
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
inline bool PutThroughMount(const std::string& root, const std::vector<tagPlacedFile>& files)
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

inline bool MakeFat32Volume(const CTestFolder& folder, const std::string& volume, bool&)
{
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && PutOnFat32(folder, volume, VolumeFiles());
}

inline bool MakeExfatVolume(const CTestFolder&, const std::string& volume, bool& mounted)
{
    if (!MakeFileSystemImage(volume, "exfat", 40 * kMiB, "EXVOL")) return false;
    CFuseExfatMount mount(volume);
    mounted = !mount.Path().empty();
    return !mounted || (PutThroughMount(mount.Path(), VolumeFiles()) && mount.Unmount());
}

inline bool MakeNtfsVolume(const CTestFolder& folder, const std::string& volume, bool& mounted)
{
    if (!MakeNtfsImage(volume, 40 * kMiB, 512, 4096, "NTVOL")) return false;
    CFuseNtfsMount mount(volume, folder.MakeFolder("mnt"));
    mounted = !mount.Path().empty();
    return !mounted || (PutThroughMount(mount.Path(), VolumeFiles()) && mount.Unmount());
}

// Relative paths of every file below a folder, by content.
inline std::multimap<std::string, std::string> RecoveredByContent(const std::string& folder)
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
inline bool SamePlace(const std::string& recovered, const std::string& placed)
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

inline CRecordingTreeCtrl::Item* FindFolder(CRecordingTreeCtrl& tree, const std::string& text)
{
    for (CRecordingTreeCtrl::Item* item : tree.Subtree())
        if (item->text.compare(0, text.size() + 1, text + "(") == 0) return item;
    return nullptr;
}

inline int RowStartingWith(const CRecordingListCtrl& list, const std::string& prefix)
{
    const std::vector<std::string> rows = list.Column(0);
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(row);
    return -1;
}

// An image of random bytes holding the files sector-aligned, as files lie
// on disks, with 1 to `maxGap` random sectors before each; false when they
// do not fit.
inline bool WriteFilesAmongRandomBytes(const std::string& image, const std::vector<std::string>& files,
                                       uint64_t imageBytes, uint32_t maxGap)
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
inline int WholeDiskRow(CDataRecoveryScanDriver& driver, CRecordingListCtrl& list)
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

// Files with real content, so that carving finds them with their exact sizes.
inline const std::vector<std::string> kCarvedFixtures = {"jfif.jpg", "plain.png", "exif.jpg", "progressive.jpg"};

inline void ExpectEveryFixture(const std::multimap<std::string, std::string>& recovered)
{
    for (const std::string& name : kCarvedFixtures)
        EXPECT_NE(recovered.find(Fixture(name)), recovered.end()) << name << " is not recovered byte-identical";
}

// CARD { DCIM { a.jpg, b.jpg }, Docs { notes.txt, Sub { deep.txt } } }.
inline std::vector<tagPlacedFile> LiveVolumeFiles()
{
    std::vector<tagPlacedFile> files = VolumeFiles();
    files.erase(std::remove_if(files.begin(), files.end(), [](const tagPlacedFile& f) { return f.deleted; }),
                files.end());
    return files;
}

// The files on a FAT32 volume "CARD" in an MBR disk whose partition entries are zeroed.
inline bool MakeWipedDisk(const CTestFolder& folder, const std::string& disk, const std::vector<tagPlacedFile>& files)
{
    const std::string volume = folder.File("volume.img");
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && RunTool({"fatlabel", volume, "CARD"}) &&
           PutOnFat32(folder, volume, files) && MakeDisk(disk, volume, "c") &&
           WriteFileBytes(disk, 446, std::vector<uint8_t>(64, 0));
}

// Every fixture of the carving tests, and the second tags of the formats the
// fixtures show only one way: an ID3 v2.2 MP3 and a compressed SWF.
inline std::vector<std::string> EveryFormatFixture()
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

// A FAT32 volume holding the files, made anew, in an MBR disk.
inline bool MakeFat32CardDisk(const CTestFolder& folder, const std::string& disk,
                              const std::vector<tagPlacedFile>& files)
{
    const std::string volume = folder.File("volume.img");
    std::filesystem::remove(volume);
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && PutOnFat32(folder, volume, files) &&
           MakeDisk(disk, volume, "c");
}
