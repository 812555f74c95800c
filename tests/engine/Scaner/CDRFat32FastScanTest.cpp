// The FAT32 fast scan over volumes made by mkfs.vfat and filled with mtools:
// the data manager's tree after the walk is what mdir lists, deleted entries
// flagged, and every file reads back byte for byte; damaged folder links end
// the walk instead of looping.
#include "Scaner/CDRFat32FastScan.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "DeepScanRun.h"
#include "Device/IDRDevice.h"
#include "DiskImageTools.h"
#include "FastScanHarness.h"
#include "FileParser/CDRFileParserFat32Fdt.h"
#include "FileSystem/CDRFileSystemFat32.h"
#include "ImageFileDevice.h"
#include "NamedContent.h"
#include "Scaner/IDRFileSystemDrvMgr.h"
#include "SmallFat32Image.h"
#include "StructureScan.h"
#include "VolumeSuite.h"

namespace NORV {
namespace {

// At 40 MiB and 512 bytes a sector, the image has 81920 sectors; with one sector to a cluster, the
// count left after the reserved sectors and the tables stays above the 65525 clusters FAT32 needs.
constexpr uint64_t kImageBytes = 40ull << 20;  // 512-byte clusters: enough of them for FAT32
// Each crowd name has three long-name entries and one short entry. That makes 30 × 4 = 120
// entries, plus the two dot entries, or 122 entries. At 16 entries to a 512-byte cluster, the
// crowd folder spans 8 clusters, enough for the damage cases that step three links along its
// chain.
constexpr int kCrowdSize = 30;

// Each name is 36 or 37 characters, so it needs three 13-character long-name entries, and some of
// them cross a cluster end.
std::string CrowdName(int k) { return "crowd/member number " + std::to_string(k) + " with a long name.txt"; }

// One volume with nested folders, long non-ASCII names, a folder of many
// clusters whose long names cross cluster ends, and deleted files and folders.
class CFat32ScanImage {
public:
    // m_image is built from m_dir, so m_dir must stay declared before m_image for the folder to
    // exist when the path is made.
    CFat32ScanImage() : m_image(m_dir.File("fat32.img")) {}

    // The && chain stops at the first mtools call that fails. Make returns false then, and the
    // image is left half built.
    bool Make()
    {
        // Folders are made with mmd before any file is copied into them. The deeper folder's
        // parent chain, docs then docs/inner, has to exist first.
        bool ok = MakeFat32Image(m_image, kImageBytes, 512, 1) && Put("small.txt", 100) &&
                  Put("\xC3\x89t\xC3\xA9 long name.txt", 5000) &&
                  Put(u8"\u65E5\u672C\u8A9E\u306E\u30D5\u30A1\u30A4\u30EB.bin", 20000) && Mkdir("docs") &&
                  Mkdir("docs/inner") && Mkdir(u8"docs/inner/\u0444\u0430\u0439\u043B\u044B deeper") &&
                  Put(u8"docs/inner/\u0444\u0430\u0439\u043B\u044B deeper/deep.dat", 1) &&
                  Put("docs/notes long name.txt", 9000) && Mkdir("crowd");
        // Sizes 700 to 729 give each crowd file its own length as well as its own name-derived
        // content.
        for (int k = 0; ok && k < kCrowdSize; ++k) ok = Put(CrowdName(k), 700 + k);
        // Deleted last, so that no later entry takes their slots.
        return ok && Mkdir("old folder") && Put("old folder/kept inside.txt", 4000) &&
               Put("gone with long name.txt", 7000) && Put(u8"\u00E5rsrapport.txt", 3000) &&
               RunMtool("mdel", m_image, {"::/gone with long name.txt", u8"::/\u00E5rsrapport.txt"}) &&
               RunMtool("mdeltree", m_image, {"::/old folder"});
    }

    const std::string& Path() const { return m_image; }
    const std::map<std::string, std::string>& Written() const { return m_written; }
    // The damage test uses this folder to hold its copies of the image.
    CTestFolder& Folder() { return m_dir; }

    // Every path mdir lists (folders end with a slash), without the drive.
    std::set<std::string> Mdir() const
    {
        // The flags -/ (recursive), -a (all files) and -b (bare listing) make mdir print one full
        // path per line. mdir does not list deleted entries, so the set holds live paths only.
        std::string out;
        EXPECT_TRUE(RunMtool("mdir", m_image, {"-/", "-a", "-b", "::/"}, &out));
        std::set<std::string> paths;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // Only lines that begin with the drive prefix "::/" are paths. The three prefix
            // characters are dropped, so the keys match the scan tree's keys.
            if (line.compare(0, 3, "::/") == 0) paths.insert(line.substr(3));
        }
        return paths;
    }

private:
    // The content is recorded before the copy, so m_written also keeps files that Make later
    // deletes. The read-back and progress tests count those files too.
    bool Put(const std::string& path, size_t size)
    {
        const std::string content = NamedContent(path, size);
        m_written[path] = content;
        // Every Put writes its content to the same scratch file name, then copies that file to the
        // path inside the image.
        return RunMtool("mcopy", m_image, {m_dir.Write("source", content), "::/" + path});
    }
    bool Mkdir(const std::string& path) { return RunMtool("mmd", m_image, {"::/" + path}); }

    CTestFolder m_dir;
    std::string m_image;
    // Holds the path and exact content of every file Put wrote, live or deleted, keyed without the
    // drive prefix.
    std::map<std::string, std::string> m_written;
};

// A scan of one image and what its StartScan returned.
struct tagScan : tagVolumeScan {
    // Stays -2 when no driver opened, because StartScan was never called.
    int result = -2;
};

// Opens the driver on the image as FAT32, with imageBytes / 512 sectors, but does not start a
// scan.
tagScan Open(const std::string& image, uint64_t imageBytes = kImageBytes)
{
    tagScan scan;
    // Only the base part is assigned, so result keeps its -2 until Scan sets it.
    static_cast<tagVolumeScan&>(scan) =
        OpenVolumeScan(image, CreateFileSystemFat32, kFileSystemFat32, imageBytes / 512, kTaskRunning);
    return scan;
}

// Listed mode is set before StartScan. With it the driver walks the folder tree from the root, and
// the later tests compare that tree with mdir.
tagScan Scan(const std::string& image, uint64_t imageBytes = kImageBytes)
{
    tagScan scan = Open(image, imageBytes);
    if (scan.driver) {
        scan.driver->SetFileSystemMode(kFileSystemDrvModeListed);
        scan.result = scan.driver->StartScan();
    }
    return scan;
}

// Keeps the paths whose deleted flag equals `deleted`. Folder paths end with a slash.
std::set<std::string> Paths(const std::map<std::string, tagFiledEntry>& tree, bool deleted)
{
    std::set<std::string> paths;
    for (const auto& [path, entry] : tree) {
        if (entry.deleted == deleted) paths.insert(path);
    }
    return paths;
}

// A plain function, so it can be passed to the suite as a template argument.
bool MakeScanImage(CFat32ScanImage& image) { return image.Make(); }

class CDRFat32FastScanTest : public CVolumeSuite<CFat32ScanImage, MakeScanImage> {};

TEST_F(CDRFat32FastScanTest, TreeIsWhatMdirListsWithDeletedEntriesFlagged)
{
    tagScan scan = Scan(s_volume->Path());
    ASSERT_TRUE(scan.driver);
    EXPECT_EQ(scan.result, 0);
    const std::map<std::string, tagFiledEntry> tree = scan.Tree();
    const std::set<std::string> listed = s_volume->Mdir();
    // The 39 paths are 3 top-level files; docs, its two folders and its two files, which make 5;
    // and crowd with its 30 files, which make 31.
    EXPECT_EQ(listed.size(), 39u) << "mdir lists every folder and file";
    EXPECT_EQ(Paths(tree, false), listed);
    // A long name keeps the å the deletion mark would take from a short name.
    const std::set<std::string> deleted = {"gone with long name.txt", u8"\u00E5rsrapport.txt", "old folder/",
                                           "old folder/kept inside.txt"};
    // Two deleted top-level files, plus the deleted folder and the file that was inside it, make
    // the 4 entries with the deleted flag.
    EXPECT_EQ(Paths(tree, true), deleted);
}

// The subtree of the first record named `name` below the top of the store.
std::map<std::string, tagFiledEntry> VolumeTree(IDRDataManager& manager, const std::string& anyFile)
{
    // FiledTree from the top level includes the volume's own folder in each path, so a file name
    // is matched after a slash.
    const std::map<std::string, tagFiledEntry> all = FiledTree(manager, kDataManagerTopLevel);
    for (const auto& [path, entry] : all) {
        const size_t at = path.rfind("/" + anyFile);
        // The match must end the path. "x/small.txt" passes, but "x/small.txt.bak" fails, because
        // at + 1 + size must equal the path length.
        if (at == std::string::npos || at + 1 + anyFile.size() != path.size()) continue;
        const CDRRefPtr<IDRFileInfo> volume =
            CDRRefPtr<IDRFileInfo>::Adopt(manager.GetFileInfo(static_cast<long long>(entry.record->GetParentID())));
        return FiledTree(manager, static_cast<long long>(volume->GetFileID()));
    }
    // Returns an empty map when no record ends with the name.
    return {};
}

TEST_F(CDRFat32FastScanTest, AScanThroughTheScannerFilesTheSameTree)
{
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(s_volume->Path(), 512);
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemFat32(kFileSystemFat32, device.Get(), nullptr, 0, kImageBytes / 512, 0, nullptr, 0));
    ASSERT_TRUE(fs);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*fs);
    ASSERT_TRUE(scanner);
    // This runs the full scanner over the file system instead of the driver alone.
    const tagScanOutcome outcome = RunScan(*scanner, *fs, kScanTypeFastScan);
    EXPECT_EQ(outcome.state, kTaskFinished);
    ASSERT_TRUE(outcome.data);
    const std::map<std::string, tagFiledEntry> tree = VolumeTree(*outcome.data, "small.txt");
    // The scan files the device's record first, so the volume gets the system folders.
    std::set<std::string> expected = s_volume->Mdir();
    expected.insert({"DeskTop/", "RecycleBin/"});
    EXPECT_EQ(Paths(tree, false), expected);
    // These are the same four deleted entries the driver-only scan flags.
    EXPECT_EQ(Paths(tree, true).size(), 4u);
}

TEST_F(CDRFat32FastScanTest, EveryFileReadsBackExactly)
{
    tagScan scan = Scan(s_volume->Path());
    const std::map<std::string, tagFiledEntry> tree = scan.Tree();
    for (const auto& [path, content] : s_volume->Written()) {
        SCOPED_TRACE(path);
        const auto found = tree.find(path);
        ASSERT_NE(found, tree.end());
        // GetFileSize must equal the written length before the content is read back through the
        // file system.
        EXPECT_EQ(found->second.record->GetFileSize(), content.size());
        EXPECT_TRUE(FiledBytes(*scan.fileSystem, *found->second.record) == content);
    }
}

TEST_F(CDRFat32FastScanTest, VolumeRecordAndProgress)
{
    tagScan scan = Scan(s_volume->Path());
    CDRRefPtr<IDRFileInfo> volume = CDRRefPtr<IDRFileInfo>::Adopt(scan.driver->GetFileSystemFileInfo());
    ASSERT_TRUE(volume);
    // No "DeskTop" or "RecycleBin" in a store that was empty.
    EXPECT_EQ(scan.manager->GetChildFolderCount(static_cast<long long>(volume->GetFileID()), false), 3);

    TASK_PROGRESS_INFO progress{};
    scan.task->GetProgress(&progress);
    EXPECT_EQ(progress.subStep, 1);
    // Put ran 38 times: 35 live files and 3 later deleted. Folders add nothing to this count.
    EXPECT_EQ(progress.result0, s_volume->Written().size()) << "each file found, live or deleted, counts once";
    // The bar has a total: the volume's used clusters, which its files count down.
    IDRFileSystem& fs = *scan.fileSystem;
    // GetFreeSpaceSize is in bytes. Dividing it by the cluster size gives free clusters, and
    // subtracting those from the cluster count leaves the used clusters. With one 512-byte sector
    // a cluster, the divisor here is 512.
    const unsigned long long clusterBytes = static_cast<unsigned long long>(fs.GetSectorsPerCluser()) * 512;
    EXPECT_EQ(progress.count, fs.GetCountCluser() - fs.GetFreeSpaceSize() / clusterBytes);
    EXPECT_GT(progress.count, 1u);
}

// ---- Both total-sector fields ----

struct tagSizeFieldCase {
    const char* why;
    uint64_t sizeBytes;
    // When false, the 16-bit field is zero and the size stands in the 32-bit field.
    bool smallField;  // the size stands in the 16-bit total-sectors field
};

TEST(CDRFat32FastScanSizeFieldTest, VolumesOfEitherTotalSectorFieldListAndReadEveryFile)
{
    // mkfs.vfat writes the size of a volume below 32 MiB in the 16-bit field.
    const tagSizeFieldCase kCases[] = {
        {"16 MiB: the 16-bit total", 16ull << 20, true},
        {"40 MiB: the 32-bit total", kImageBytes, false},
    };
    CTestFolder folder;
    const std::string full = folder.File("full.img");
    std::map<std::string, std::string> live;
    const std::string gone = NamedContent("gone.txt", 3000);
    // The docs folder is made first so that docs/notes.txt can be copied into it.
    ASSERT_TRUE(MakeFat32Image(full, kImageBytes, 512, 1) && RunMtool("mmd", full, {"::/docs"}));
    for (const auto& [path, size] :
         {std::pair<std::string, size_t>{"docs/notes.txt", 900}, {"a long file name.bin", 9000}, {"small.txt", 1}}) {
        live[path] = NamedContent(path, size);
        ASSERT_TRUE(RunMtool("mcopy", full, {folder.Write("source", live[path]), "::/" + path}));
    }
    // The one deleted entry every case expects.
    ASSERT_TRUE(RunMtool("mcopy", full, {folder.Write("source", gone), "::/gone.txt"}) &&
                RunMtool("mdel", full, {"::/gone.txt"}));

    for (const tagSizeFieldCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string image = folder.File("volume.img");
        // The files are written once into the 40 MiB image, then moved into each case's freshly
        // made image of the case's size.
        ASSERT_TRUE(MakeFat32Image(image, c.sizeBytes, 512, 1) && MoveFat32Clusters(full, image));
        const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
        // Offset 19 of the boot sector is the 16-bit total-sectors field. 16 MiB is 32768 sectors,
        // which fits there. 40 MiB is 81920 sectors, which does not, so the field stays zero.
        ASSERT_EQ(ReadLe16(ByteSpan(boot), 19) != 0, c.smallField) << "the fixture shows the field";

        tagScan scan = Scan(image, c.sizeBytes);
        ASSERT_TRUE(scan.driver);
        EXPECT_EQ(scan.result, 0);
        const std::map<std::string, tagFiledEntry> tree = scan.Tree();
        std::set<std::string> expected = {"docs/"};
        for (const auto& [path, content] : live) expected.insert(path);
        EXPECT_EQ(Paths(tree, false), expected);
        EXPECT_EQ(Paths(tree, true).size(), 1u) << "the deleted file";
        for (const auto& [path, content] : live) {
            const auto found = tree.find(path);
            ASSERT_NE(found, tree.end()) << path;
            EXPECT_TRUE(FiledBytes(*scan.fileSystem, *found->second.record) == content) << path;
        }
        // Whichever field held it, the sector count must come out as 32768 or 81920.
        EXPECT_EQ(scan.fileSystem->GetCountSector(), c.sizeBytes / 512);
    }
}

// ---- Damaged folder links ----

// Where clusters and table entries of the image lie.
struct tagFatLayout {
    // Read from the standard boot sector offsets: 11 bytes per sector, 13 sectors per cluster, 14
    // reserved sectors, 16 table count, and 36 sectors per table.
    uint64_t bytesPerSector, sectorsPerCluster, reserved, fats, sectorsPerFat;

    explicit tagFatLayout(const std::string& image)
    {
        const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
        const ByteSpan b(boot);
        bytesPerSector = ReadLe16(b, 11);
        sectorsPerCluster = boot[13];
        reserved = ReadLe16(b, 14);
        fats = boot[16];
        sectorsPerFat = ReadLe32(b, 36);
    }
    uint64_t ClusterOffset(uint64_t cluster) const
    {
        // The data area starts after the reserved sectors and every table, and its first cluster
        // is numbered 2. For example, with 32 reserved sectors, two tables of 640 sectors and
        // 512-byte clusters, cluster 3 starts at (32 + 1280) × 512 + 512 bytes.
        return (reserved + fats * sectorsPerFat) * bytesPerSector + (cluster - 2) * sectorsPerCluster * bytesPerSector;
    }
    uint32_t Next(const std::string& image, uint64_t cluster) const
    {
        // Reads only the first table. The entry is 4 bytes at the cluster's index, and its raw
        // 32-bit value is returned without masking.
        const std::vector<uint8_t> entry = ReadFileBytes(image, reserved * bytesPerSector + 4 * cluster, 4);
        return ReadLe32(ByteSpan(entry), 0);
    }
    // The cluster `steps` links along the chain from `cluster`.
    uint64_t Along(const std::string& image, uint64_t cluster, int steps) const
    {
        for (int k = 0; k < steps; ++k) cluster = Next(image, cluster);
        return cluster;
    }
    // Writes a cluster's entry into every table.
    bool SetNext(const std::string& image, uint64_t cluster, uint32_t next) const
    {
        bool ok = true;
        for (uint64_t k = 0; k < fats; ++k) {
            const uint64_t at = (reserved + k * sectorsPerFat) * bytesPerSector + 4 * cluster;
            // Each value is written as four little-endian bytes. Once a write fails, ok stays
            // false and the remaining tables are not written.
            ok = ok && WriteFileBytes(image, at,
                                      {uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16), uint8_t(next >> 24)});
        }
        return ok;
    }
};

// The short entry in a folder's first cluster that names `cluster`; its byte offset, or 0.
uint64_t ShortEntryNaming(const std::string& image, const tagFatLayout& layout, uint64_t folder, uint64_t cluster)
{
    const uint64_t at = layout.ClusterOffset(folder);
    const std::vector<uint8_t> bytes = ReadFileBytes(image, at, layout.sectorsPerCluster * layout.bytesPerSector);
    for (size_t k = 0; k + 32 <= bytes.size(); k += 32) {
        const ByteSpan e(bytes.data() + k, 32);
        // The first cluster is the low word at 26 joined to the high word at 20. For example, high
        // 0x0001 and low 0x0203 give 0x10203.
        const uint64_t named = ReadLe16(e, 26) | uint64_t(ReadLe16(e, 20)) << 16;
        // Long-name entries (attribute 0x0F) and the dot entries, whose first byte is '.', are
        // skipped.
        if (e.data[11] != 0x0F && named == cluster && e.data[0] != '.') return at + k;
    }
    return 0;
}

uint64_t ClusterOf(const std::map<std::string, tagFiledEntry>& tree, const std::string& path)
{
    const auto found = tree.find(path);
    // The record's file position is used as its first cluster, and 0 stands for a missing path.
    return found == tree.end() ? 0 : found->second.record->GetFilePosition();
}

struct tagDamageCase {
    const char* why;
    // Damages the copy; false when it could not.
    bool (*damage)(const std::string& image, const tagFatLayout& layout,
                   const std::map<std::string, tagFiledEntry>& clean);
    // Bounds on the number of crowd files the damaged scan still finds.
    int crowdFilesAtLeast;
    int crowdFilesAtMost;
};

// The deeper folder's path, with its trailing slash.
const std::string kDeeper = u8"docs/inner/\u0444\u0430\u0439\u043B\u044B deeper/";

// clang-format off
const tagDamageCase kDamageCases[] = {
    {"a folder entry names its grandparent's cluster",
     [](const std::string& image, const tagFatLayout& layout, const std::map<std::string, tagFiledEntry>& clean) {
         // Turns deep.dat's short entry into a folder entry (attribute 0x10) whose first cluster
         // is docs. Walking it would re-enter docs, then docs/inner, then deeper again. The crowd
         // chain is untouched, so all 30 crowd files must be found.
         const uint64_t deeper = ClusterOf(clean, kDeeper);
         const uint64_t entry = ShortEntryNaming(image, layout, deeper, ClusterOf(clean, kDeeper + "deep.dat"));
         const uint64_t docs = ClusterOf(clean, "docs/");
         return entry != 0 && WriteFileBytes(image, entry + 11, {0x10}) &&
                WriteFileBytes(image, entry + 20, {uint8_t(docs >> 16), uint8_t(docs >> 24)}) &&
                WriteFileBytes(image, entry + 26, {uint8_t(docs), uint8_t(docs >> 8)});
     },
     kCrowdSize, kCrowdSize},
    {"a folder's chain loops back to its first cluster",
     [](const std::string& image, const tagFatLayout& layout, const std::map<std::string, tagFiledEntry>& clean) {
         // The crowd's fourth cluster leads back to its first.
         const uint64_t crowd = ClusterOf(clean, "crowd/");
         // The crowd folder's 8 clusters are cut into a cycle of its first four. That cycle covers
         // about the first 15 files, so at least one file and at most 29 can be found.
         return crowd != 0 && layout.SetNext(image, layout.Along(image, crowd, 3), static_cast<uint32_t>(crowd));
     },
     1, kCrowdSize - 1},
    {"a folder's chain names a cluster past the volume",
     [](const std::string& image, const tagFatLayout& layout, const std::map<std::string, tagFiledEntry>& clean) {
         const uint64_t crowd = ClusterOf(clean, "crowd/");
         // Only crowd's first cluster is left readable. Its 14 non-dot entries hold three or four
         // files, hence the bounds of 1 to 29.
         return crowd != 0 && layout.SetNext(image, crowd, 0x0FFFFFF0);
     },
     1, kCrowdSize - 1},
    {"a folder's chain leads into another folder's chain",
     [](const std::string& image, const tagFatLayout& layout, const std::map<std::string, tagFiledEntry>& clean) {
         const uint64_t crowd = ClusterOf(clean, "crowd/");
         // After two crowd clusters the chain continues into docs's clusters, so the walk would
         // read docs's entries as crowd's.
         return crowd != 0 && layout.SetNext(image, layout.Along(image, crowd, 1),
                                             static_cast<uint32_t>(ClusterOf(clean, "docs/")));
     },
     1, kCrowdSize - 1},
};
// clang-format on

TEST_F(CDRFat32FastScanTest, DamagedFolderLinksEndTheWalk)
{
    // The undamaged scan supplies the first clusters the damage steps need.
    const std::map<std::string, tagFiledEntry> clean = Scan(s_volume->Path()).Tree();
    // The damage only touches tables and folder entries, never the boot sector, so one layout
    // serves every copy.
    const tagFatLayout layout(s_volume->Path());
    for (const tagDamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.why);
        const std::string copy = s_volume->Folder().File("damaged.img");
        // cp overwrites the copy, so each case starts from the undamaged image and no damage adds
        // to another.
        ASSERT_TRUE(RunTool({"cp", s_volume->Path(), copy}));
        ASSERT_TRUE(c.damage(copy, layout, clean));
        tagScan scan = Scan(copy);
        EXPECT_EQ(scan.result, 0);
        const std::map<std::string, tagFiledEntry> tree = scan.Tree();
        // The undamaged tree has 43 entries, 39 live and 4 deleted. A walk caught in a loop would
        // go far past 5000.
        ASSERT_LT(tree.size(), 5000u) << "the walk looped";
        // at throws if crowd/ itself is missing. None of the cases damages crowd's own entry.
        const long long crowd = static_cast<long long>(tree.at("crowd/").record->GetFileID());
        const long long files = scan.manager->GetChildFileCount(crowd, false);
        EXPECT_GE(files, c.crowdFilesAtLeast);
        EXPECT_LE(files, c.crowdFilesAtMost);
        // What the damage does not touch is all there.
        for (const std::string path : {"small.txt", "docs/notes long name.txt", "gone with long name.txt"})
            EXPECT_EQ(tree.count(path), 1u) << path;
    }
}

TEST_F(CDRFat32FastScanTest, ListedRecordsLandWhereTheirFolderIsAndCount)
{
    tagScan scan = Scan(s_volume->Path());
    const uint64_t docs = ClusterOf(scan.Tree(), "docs/");
    // One record filed with docs's cluster as its folder must land in docs. The other must land
    // under /Dir 999/. Both count.
    const uint64_t counted = InsertListedRecords(*scan.driver, *scan.task, docs);
    const std::map<std::string, tagFiledEntry> tree = scan.Tree();
    EXPECT_EQ(tree.count("docs/listed.txt"), 1u);
    EXPECT_EQ(tree.count("/Dir 999/stray.txt"), 1u);
    EXPECT_EQ(counted, 2u);
}

TEST_F(CDRFat32FastScanTest, OwnsDirectoryBlocksPastTheRootCluster)
{
    // Open only: no StartScan has run, so the driver is ready but not complete.
    tagScan scan = Open(s_volume->Path());
    ASSERT_TRUE(scan.driver);
    const tagFatLayout layout(s_volume->Path());
    struct tagNodeCase {
        const char* why;
        uint64_t offset;
        bool mine;
    };
    const tagNodeCase kNodeCases[] = {
        {"the first sector of cluster 3", layout.ClusterOffset(3), true},
        {"cluster 2, the root folder", layout.ClusterOffset(2), false},
        {"the allocation table", layout.reserved * 512, false},
        {"past the volume", kImageBytes, false},
    };
    for (const tagNodeCase& c : kNodeCases) {
        SCOPED_TRACE(c.why);
        // Makes a directory parser at the byte offset of the case.
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserFat32Fdt, c.offset, "FAT32FDT");
        EXPECT_EQ(scan.driver->IsFileNodeMine(NodeOf(*parser)), c.mine);
    }
    EXPECT_TRUE(scan.driver->IsReady());
    EXPECT_FALSE(scan.driver->IsComplete());
}

// ---- Directory blocks found while carving ----

// The directory block carved at a folder's first cluster, as the carving
// phase hands it over: the parser's node after one parse of the cluster
// (followed by free space).
CDRRefPtr<IDRFileParser> CarveFolder(const std::string& image, const tagFatLayout& layout, uint64_t cluster)
{
    // With one sector to a cluster, 512 bytes are the whole first cluster of the folder.
    const uint64_t offset = layout.ClusterOffset(cluster);
    std::vector<uint8_t> bytes = ReadFileBytes(image, offset, 512);
    // The zero padding reads as an end-of-folder entry, which stands for the free space after the
    // block.
    bytes.resize(1024, 0);
    CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserFat32Fdt, offset, "FAT32FDT");
    RateAndParse(*parser, *MakeWindow(bytes, offset / 512, 512), offset);
    return parser;
}

struct tagCarvedCase {
    const char* why;
    const char* folder;  // the folder whose first cluster is carved
    int result;
};

// The volume as the filter thread hands over a lost one: no walk of its
// own, the mode of the test category 6.
tagScan OpenLost(const std::string& image)
{
    tagScan lost = Open(image);
    // Mode 6 is not the listed mode, so EndRebuild, not StartScan, is what reads the volume.
    if (lost.driver) lost.driver->SetFileSystemMode(static_cast<eFileSystemDrvMode>(GetFileSystemDrvMode(6)));
    return lost;
}

// The cases run in order against one driver. The second finds the folder the first filed, and the
// third takes over the placeholder the first left for docs.
const tagCarvedCase kCarvedCases[] = {
    {"a block of a folder not seen yet is filed", "docs/inner/", 4},
    {"the same block again: its folder is known", "docs/inner/", 5},
    {"the block of the folder above it is filed and takes over its placeholder", "docs/", 4},
    {"a block in cluster 2 (the root) is not taken", "", -1},
};

TEST_F(CDRFat32FastScanTest, CarvedDirectoryBlocksOfALostVolume)
{
    const std::map<std::string, tagFiledEntry> clean = Scan(s_volume->Path()).Tree();
    const tagFatLayout layout(s_volume->Path());
    tagScan lost = OpenLost(s_volume->Path());
    ASSERT_TRUE(lost.driver);
    for (const tagCarvedCase& c : kCarvedCases) {
        SCOPED_TRACE(c.why);
        // An empty folder means the root's cluster, 2.
        const uint64_t cluster = *c.folder ? ClusterOf(clean, c.folder) : 2;
        CDRRefPtr<IDRFileParser> parser = CarveFolder(s_volume->Path(), layout, cluster);
        EXPECT_EQ(lost.driver->InsertParserNode(NodeOf(*parser)), c.result);
    }
    // The end of the rebuild reads the root folder: a folder no carved block
    // filed (crowd, the deleted one) is read through its chain, one already
    // filed is only named; the folder three levels down, known by name from
    // the block of docs/inner, is read through its chain too.
    EXPECT_EQ(lost.driver->EndRebuild(), 0);
    const std::map<std::string, tagFiledEntry> tree = lost.Tree();
    std::set<std::string> paths;
    for (const auto& entry : tree) paths.insert(entry.first);
    // All 43 paths of the undamaged scan, plus "/", make the 44 expected here.
    std::set<std::string> expected = {"small.txt",
                                      "\xC3\x89t\xC3\xA9 long name.txt",
                                      u8"\u65E5\u672C\u8A9E\u306E\u30D5\u30A1\u30A4\u30EB.bin",
                                      "gone with long name.txt",
                                      u8"\u00E5rsrapport.txt",
                                      "docs/",
                                      "docs/notes long name.txt",
                                      "docs/inner/",
                                      kDeeper,
                                      kDeeper + "deep.dat",
                                      "crowd/",
                                      "old folder/",
                                      "old folder/kept inside.txt",
                                      "/"};
    for (int k = 0; k < kCrowdSize; ++k) expected.insert(CrowdName(k));
    EXPECT_EQ(paths, expected) << "the placeholder of docs was taken over; the unnamed folder stays";
    // The deleted flag survives the rebuild as it does in the listed walk.
    EXPECT_TRUE(tree.at("gone with long name.txt").deleted);
}

TEST_F(CDRFat32FastScanTest, TheBlockOfAFolderFiledByNameAddsNoCopyOfIt)
{
    const std::map<std::string, tagFiledEntry> clean = Scan(s_volume->Path()).Tree();
    const tagFatLayout layout(s_volume->Path());
    tagScan lost = OpenLost(s_volume->Path());
    ASSERT_TRUE(lost.driver);
    // docs is carved first, then docs/inner, then the deeper folder. Each block is filed with 4,
    // even though docs/inner's block already named the deeper folder.
    for (const std::string& folder : {std::string("docs/"), std::string("docs/inner/"), kDeeper}) {
        CDRRefPtr<IDRFileParser> parser = CarveFolder(s_volume->Path(), layout, ClusterOf(clean, folder));
        EXPECT_EQ(lost.driver->InsertParserNode(NodeOf(*parser)), 4) << folder;
    }
    EXPECT_EQ(lost.driver->EndRebuild(), 0);
    const std::map<std::string, tagFiledEntry> tree = lost.Tree();
    ASSERT_TRUE(tree.count("docs/inner/") && tree.count(kDeeper + "deep.dat"));
    for (const char* folder : {"docs/", "docs/inner/"}) {
        const long long id = static_cast<long long>(tree.at(folder).record->GetFileID());
        // docs holds only docs/inner, and docs/inner holds only the deeper folder, so a second
        // copy would make the count 2.
        EXPECT_EQ(lost.manager->GetChildFolderCount(id, false), 1) << "one folder, once, in " << folder;
    }
}

// Without a single carved directory block, the end of the rebuild still
// finds every folder below the root, as the walk of a listed volume does.
TEST_F(CDRFat32FastScanTest, LostVolumeWithoutCarvedBlocksKeepsEveryFolder)
{
    const std::map<std::string, tagFiledEntry> clean = Scan(s_volume->Path()).Tree();
    tagScan lost = OpenLost(s_volume->Path());
    ASSERT_TRUE(lost.driver);
    EXPECT_EQ(lost.driver->EndRebuild(), 0);
    std::set<std::string> paths, expected;
    for (const auto& entry : lost.Tree()) paths.insert(entry.first);
    for (const auto& entry : clean) expected.insert(entry.first);
    // Both sets include deleted paths, so the rebuild must also find the deleted folder and its
    // file.
    EXPECT_EQ(paths, expected);
    EXPECT_TRUE(paths.count(kDeeper + "deep.dat"));
}

}  // namespace
}  // namespace NORV
