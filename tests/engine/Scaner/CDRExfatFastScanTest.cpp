// The exFAT fast scan over volumes made by mkfs.exfat: one filled through
// the FUSE driver (the tree after the walk is what was written, deleted
// entries flagged, bytes exact), and one whose folders are hand-built
// entry sets for the cases a tool does not make (folders without a FAT
// chain, loops, twins, damaged sizes), also under a paused or stopped task.
#include "Scaner/CDRExfatFastScan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "DeepScanRun.h"
#include "Device/IDRDevice.h"
#include "DiskImageTools.h"
#include "ExfatEntries.h"
#include "FastScanHarness.h"
#include "FileParser/CDRFileParserCharFile.h"
#include "FileParser/CDRFileParserExRoot.h"
#include "FileParser/CDRFileParserExfatFat.h"
#include "FileParser/CDRFileParserExfatFdt.h"
#include "FileSystem/CDRFileSystemExfat.h"
#include "ImageFileDevice.h"
#include "NamedContent.h"
#include "PutBytes.h"
#include "Scaner/IDRFileSystemDrvMgr.h"
#include "StructureScan.h"
#include "VolumeSuite.h"

namespace NORV {
namespace {

// The image is 8 MiB, so each scan below is given kImageBytes / 512 = 16384 sectors of 512 bytes.
constexpr uint64_t kImageBytes = 8ull << 20;
// mkfs.exfat gets this through -c, and the hand-built layout uses it for cluster offsets. A
// 4096-byte cluster holds 128 directory entries of 32 bytes.
constexpr uint32_t kClusterBytes = 4096;
// These attribute bits are passed to ExfatEntries::Set. kDirectory is used for folder entry sets
// and kArchive for file entry sets.
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kArchive = 0x20;
constexpr uint8_t kChain = 0x01;       // allocation possible, clusters along the FAT
constexpr uint8_t kNoFatChain = 0x03;  // allocation possible, one run of clusters

// Only if the sparse file was created does && go on to run mkfs.exfat on it, labelling the volume
// SCANVOL.
bool MakeEmptyVolume(const std::string& path)
{
    return MakeSparseFile(path, kImageBytes) &&
           RunTool({"mkfs.exfat", "-c", std::to_string(kClusterBytes), "-L", "SCANVOL", path});
}

// A scan of one image, the driver told its volume is listed.
struct tagScan : tagVolumeScan {
    // taskState defaults to running; the pause and stop cases pass other states. Listed mode is
    // set only when a driver was created, so tests can still ASSERT on a null driver.
    explicit tagScan(const std::string& image, int taskState = kTaskRunning)
        : tagVolumeScan(OpenVolumeScan(image, CreateFileSystemExfat, kFileSystemExfat, kImageBytes / 512, taskState))
    {
        if (driver) driver->SetFileSystemMode(kFileSystemDrvModeListed);
    }
};

// The metadata files of every exFAT root, which the scan files as files.
const std::set<std::string> kVolumeFiles = {"Bit Map File", "CHAR Map File"};

// Keeps the paths whose deleted flag matches and leaves out the two metadata files. The live and
// deleted sets can then be compared directly with what the test wrote and removed.
std::set<std::string> Paths(const std::map<std::string, tagFiledEntry>& tree, bool deleted)
{
    std::set<std::string> paths;
    for (const auto& [path, entry] : tree) {
        if (entry.deleted == deleted && !kVolumeFiles.count(path)) paths.insert(path);
    }
    return paths;
}

// ---- A volume written through the FUSE driver ----

TEST(CDRExfatFastScanToolTest, TreeIsWhatWasWrittenWithDeletedEntriesFlagged)
{
    CTestFolder folder;
    const std::string image = folder.File("exfat.img");
    ASSERT_TRUE(MakeEmptyVolume(image));
    std::map<std::string, std::string> written;
    // Folder paths end in "/", the form the scanned tree uses for folders. One of them has a
    // non-ASCII name two levels down.
    const std::set<std::string> folders = {"docs/", "docs/inner/",
                                           u8"docs/inner/\u0444\u0430\u0439\u043B\u044B deeper/", "crowd/"};
    {
        CFuseExfatMount mount(image);
        // On hosts without a FUSE exFAT mount the test is skipped rather than failed.
        if (mount.Path().empty()) GTEST_SKIP() << "no FUSE exFAT mount here";
        const std::string at = mount.Path() + "/";
        for (const std::string& f : folders) ASSERT_TRUE(RunTool({"mkdir", at + f}));
        // "old folder" is kept out of folders because it is removed later and must show up only in
        // the deleted set.
        ASSERT_TRUE(RunTool({"mkdir", at + "old folder"}));
        // put records the content under its path in written, then writes it. The ofstream is a
        // temporary, so it closes at the end of the statement, before the next put or the unmount.
        auto put = [&](const std::string& path, size_t size) {
            written[path] = NamedContent(path, size);
            std::ofstream(at + path, std::ios::binary).write(written[path].data(), static_cast<std::streamsize>(size));
        };
        put("small.txt", 100);
        put("\xC3\x89t\xC3\xA9 long name.txt", 5000);
        put(u8"\u65E5\u672C\u8A9E\u306E\u30D5\u30A1\u30A4\u30EB.bin", 20000);
        put(u8"docs/inner/\u0444\u0430\u0439\u043B\u044B deeper/deep.dat", 1);
        put("docs/notes long name.txt", 9000);
        // More entry sets than one cluster holds.
        for (int k = 0; k < 40; ++k) put("crowd/member number " + std::to_string(k) + " with a long name.txt", 700 + k);
        put("old folder/kept inside.txt", 4000);
        put("gone with long name.txt", 7000);
        // std::remove returns 0 on success; the file's clusters keep its bytes after it is
        // deleted.
        ASSERT_EQ(std::remove((at + "gone with long name.txt").c_str()), 0);
        ASSERT_TRUE(RunTool({"rm", "-r", at + "old folder"}));
        // The block scope ends the mount only after the unmount has flushed everything to the
        // image, which the scan then reads directly.
        ASSERT_TRUE(mount.Unmount());
    }
    // The deleted files' contents are copied out before they are erased from written, so written
    // ends up holding only live files.
    const std::map<std::string, std::string> deletedContent = {
        {"gone with long name.txt", written["gone with long name.txt"]},
        {"old folder/kept inside.txt", written["old folder/kept inside.txt"]}};
    for (const auto& gone : deletedContent) written.erase(gone.first);

    tagScan scan(image);
    ASSERT_TRUE(scan.driver);
    // StartScan returns 0 when the walk completes.
    EXPECT_EQ(scan.driver->StartScan(), 0);
    const std::map<std::string, tagFiledEntry> tree = scan.Tree();

    // The expected live set is every created folder plus every file still in written.
    std::set<std::string> live = folders;
    for (const auto& file : written) live.insert(file.first);
    EXPECT_EQ(Paths(tree, false), live);
    const std::set<std::string> deleted = {"gone with long name.txt", "old folder/", "old folder/kept inside.txt"};
    EXPECT_EQ(Paths(tree, true), deleted);
    // Each metadata file must be filed exactly once, even though Paths leaves them out of both
    // comparisons.
    for (const std::string& metadata : kVolumeFiles) EXPECT_EQ(tree.count(metadata), 1u) << metadata;

    for (const auto& file : written) {
        SCOPED_TRACE(file.first);
        // The bytes read back through the filed record must match the written content exactly,
        // crowd files included, whose sizes run from 700 to 739.
        EXPECT_TRUE(FiledBytes(*scan.fileSystem, *tree.at(file.first).record) == file.second);
    }
    for (const auto& file : deletedContent) {
        SCOPED_TRACE(file.first);
        // Nothing was written to the volume after the deletes, so the deleted files' clusters
        // still hold their data.
        EXPECT_TRUE(FiledBytes(*scan.fileSystem, *tree.at(file.first).record) == file.second)
            << "nothing was written over it";
    }

    TASK_PROGRESS_INFO progress{};
    scan.task->GetProgress(&progress);
    EXPECT_EQ(progress.subStep, 1);
    EXPECT_EQ(progress.left, 0u);
    // result0 counts filed files and no folders. Here that is 45 live files, 2 deleted and 2
    // metadata files: 49.
    EXPECT_EQ(progress.result0, written.size() + deletedContent.size() + kVolumeFiles.size());
}

// ---- Hand-built folders ----

// An empty mkfs.exfat volume whose root folder and free clusters receive
// hand-built entry sets.
class CHandFolders {
public:
    // Formats the image and reads boot-sector fields at exFAT's standard offsets. 0x50 is the FAT
    // offset, 0x58 the cluster heap offset (both in sectors), 0x60 the root's first cluster and
    // 0x6C the bytes-per-sector shift.
    bool Make()
    {
        if (!MakeEmptyVolume(m_image)) return false;
        const std::vector<uint8_t> boot = ReadFileBytes(m_image, 0, 512);
        // A sector count shifted by the sector shift gives bytes. For example, a heap at sector
        // 2048 with shift 9 lies at byte 1048576.
        m_heapBytes = uint64_t(ReadLe32(ByteSpan(boot), 0x58)) << boot[0x6C];
        m_fatBytes = uint64_t(ReadLe32(ByteSpan(boot), 0x50)) << boot[0x6C];
        m_root = ReadLe32(ByteSpan(boot), 0x60);
        // Only the root's first cluster is read, so the root's hand-built sets must fit in one
        // cluster, and Finish checks this.
        m_rootSets = ReadFileBytes(m_image, ClusterOffset(m_root), kClusterBytes);
        // The tool's own entries (label, bitmap, up-case) stay first.
        size_t used = 0;
        while (used < m_rootSets.size() && m_rootSets[used] != 0) used += 32;
        // The loop steps 32 bytes per entry up to the first entry whose type byte is 0, the
        // end-of-directory marker. Cutting there makes AddToRoot append right after the tool's
        // entries.
        m_rootSets.resize(used);
        return true;
    }
    uint32_t Root() const { return m_root; }
    const std::string& Path() const { return m_image; }

    // The appended bytes stay in memory until Finish writes the root.
    void AddToRoot(const std::vector<uint8_t>& sets) { m_rootSets.insert(m_rootSets.end(), sets.begin(), sets.end()); }
    // Fills a cluster of the heap with entry sets (the rest zero).
    bool Fill(uint32_t cluster, std::vector<uint8_t> sets)
    {
        // The cluster is padded with zeros, so the zero type byte after the last set ends the
        // folder. A block longer than a cluster is cut to one cluster.
        sets.resize(kClusterBytes, 0);
        return WriteFileBytes(m_image, ClusterOffset(cluster), sets);
    }
    bool SetFatEntry(uint32_t cluster, uint32_t value)
    {
        std::vector<uint8_t> entry(4);
        PutLe32(entry, 0, value);
        // FAT entries are 4 little-endian bytes counted from the FAT start, so cluster 200's entry
        // lies at m_fatBytes + 800.
        return WriteFileBytes(m_image, m_fatBytes + 4ull * cluster, entry);
    }
    // Fails instead of writing when the root's sets outgrow the single cluster that Make read.
    bool Finish()
    {
        std::vector<uint8_t> root = m_rootSets;
        if (root.size() > kClusterBytes) return false;
        root.resize(kClusterBytes, 0);
        return WriteFileBytes(m_image, ClusterOffset(m_root), root);
    }

private:
    // Cluster numbers start at 2 at the heap start. Cluster 200 therefore lies 198 × 4096 = 811008
    // bytes into the heap.
    uint64_t ClusterOffset(uint32_t cluster) const { return m_heapBytes + uint64_t(cluster - 2) * kClusterBytes; }

    CTestFolder m_dir;
    // m_dir is declared before this member, so it is already built when File() runs here.
    std::string m_image = m_dir.File("hand.img");
    uint64_t m_heapBytes = 0;
    uint64_t m_fatBytes = 0;
    uint32_t m_root = 0;
    std::vector<uint8_t> m_rootSets;
};

// Runs each maker in order on one buffer, so the entry sets come out concatenated in the order
// listed.
std::vector<uint8_t> Sets(std::initializer_list<std::function<void(std::vector<uint8_t>&)>> makers)
{
    std::vector<uint8_t> block;
    for (const auto& make : makers) make(block);
    return block;
}

std::function<void(std::vector<uint8_t>&)> FileSet(const std::string& name, uint32_t cluster, uint64_t size,
                                                   bool deleted = false)
{
    // The file set gets equal valid data length and size, and the kChain flag.
    return [=](std::vector<uint8_t>& b) { ExfatEntries::Set(b, deleted, kArchive, kChain, cluster, size, size, name); };
}

std::function<void(std::vector<uint8_t>&)> FolderSet(const std::string& name, uint32_t cluster, uint64_t size,
                                                     uint8_t flags = kNoFatChain, bool deleted = false)
{
    // Folders default to kNoFatChain, one contiguous run of clusters, unless a caller passes
    // kChain.
    return
        [=](std::vector<uint8_t>& b) { ExfatEntries::Set(b, deleted, kDirectory, flags, cluster, size, size, name); };
}

// Clusters far from what mkfs.exfat uses.
constexpr uint32_t kSpan = 200;   // "span": two clusters without a FAT chain, a stale FAT entry
constexpr uint32_t kLoop = 210;   // "loop": names the root and itself
constexpr uint32_t kTrash = 220;  // "trash": deleted, with an entry in use
constexpr uint32_t kTwin = 230;   // "twin a" (one cluster), "twin b" (two)
constexpr uint32_t kSmall = 240;  // "small folder": 100 bytes recorded
constexpr uint32_t kData = 300;   // file data, never read

bool BuildHandFolders(CHandFolders& volume)
{
    if (!volume.Make()) return false;
    // Twelve sets go into the root. huge.bin claims 1 TiB on an 8 MiB device, and giant folder
    // claims 0x4000001 bytes, one byte past 64 MiB. The cluster 0 and 0x00FFFFFF entries exercise
    // cluster bounds.
    volume.AddToRoot(
        Sets({FolderSet("span", kSpan, 2 * kClusterBytes), FolderSet("loop", kLoop, kClusterBytes),
              FolderSet("trash", kTrash, kClusterBytes, kNoFatChain, true), FolderSet("twin a", kTwin, kClusterBytes),
              FolderSet("twin b", kTwin, 2 * kClusterBytes), FolderSet("small folder", kSmall, 100),
              FileSet("huge.bin", kData, 1ull << 40), FileSet("empty.txt", kData, 0),
              FileSet("cluster zero.bin", 0, 10), FileSet("past the table.bin", 0x00FFFFFF, 10),
              FolderSet("giant folder", kData, 0x4000001), FileSet("plain.txt", kData, 10)}));
    // The first cluster full of entry sets (128 entries), so that the folder goes on in the next.
    std::vector<uint8_t> full = Sets({FileSet("first.txt", kData, 10)});
    // first.txt and the 39 short span file names each need 1 name entry, so 3 entries per set. The
    // two 25-character names need 2, so 4 each. That gives 40 × 3 + 2 × 4 = 128 entries, exactly
    // 4096 bytes.
    for (int k = 1; k < 40; ++k) FileSet("span file " + std::to_string(k), kData, 10)(full);
    for (const char* name : {"a longer span file name A", "a longer span file name B"}) FileSet(name, kData, 10)(full);
    // Anything other than exactly one full cluster would not place second.txt at the start of
    // kSpan + 1, so the build fails instead.
    if (full.size() != kClusterBytes) return false;
    // The loop folder holds a kChain subfolder pointing at the root and one pointing at its own
    // cluster. The FAT entry set for kSpan points at kTwin + 1, which holds two.txt. If the scan
    // followed that entry, span would wrongly list two.txt; the contiguous-run flag leads instead
    // to kSpan + 1 and second.txt.
    return volume.Fill(kSpan, full) && volume.Fill(kSpan + 1, Sets({FileSet("second.txt", kData, 10)})) &&
           volume.Fill(kLoop, Sets({FolderSet("back to root", volume.Root(), kClusterBytes, kChain),
                                    FolderSet("back to itself", kLoop, kClusterBytes),
                                    FileSet("inside loop.txt", kData, 10)})) &&
           volume.Fill(kTrash, Sets({FileSet("alive.txt", kData, 10)})) &&
           volume.Fill(kTwin, Sets({FileSet("one.txt", kData, 10)})) &&
           volume.Fill(kTwin + 1, Sets({FileSet("two.txt", kData, 10)})) &&
           volume.Fill(kSmall, Sets({FileSet("tiny.txt", kData, 10)})) &&
           // The flag, not the FAT, says how span goes on: an earlier chain left its entry.
           volume.SetFatEntry(kSpan, kTwin + 1) && volume.SetFatEntry(kTwin + 1, 0xFFFFFFFF) && volume.Finish();
}

// path is relative to the root, with folders ending in "/". filed says whether the tree must hold
// the path, and deleted the flag it must carry when filed.
struct tagHandCase {
    const char* why;
    const char* path;
    bool filed;
    bool deleted;
};

// "loop/back to root/loop/" being absent shows the root's folders are not walked a second time
// through the loop's back link.
const tagHandCase kHandCases[] = {
    {"a plain file is filed", "plain.txt", true, false},
    {"a folder without a FAT chain is read in its first cluster", "span/first.txt", true, false},
    {"and in the clusters after it, as one run, not where a stale FAT entry leads", "span/second.txt", true, false},
    {"a subfolder naming the root is filed", "loop/back to root/", true, false},
    {"but not opened again", "loop/back to root/loop/", false, false},
    {"an entry naming its own folder's cluster is dropped", "loop/back to itself/", false, false},
    {"the loop folder's own entries are there", "loop/inside loop.txt", true, false},
    {"a deleted folder is filed as deleted", "trash/", true, true},
    {"its entries are deleted even when in use", "trash/alive.txt", true, true},
    {"the first twin lists its cluster's entries", "twin a/one.txt", true, false},
    {"the longer twin lists the first one's entries", "twin b/one.txt", true, false},
    {"and reads on past where the first one ended", "twin b/two.txt", true, false},
    {"a folder below one cluster is read", "small folder/tiny.txt", true, false},
    {"a file larger than the device is dropped", "huge.bin", false, false},
    {"an empty file is dropped", "empty.txt", false, false},
    {"an entry at cluster 0 is dropped", "cluster zero.bin", false, false},
    {"an entry past the table is dropped", "past the table.bin", false, false},
    {"a folder above 64 MiB is dropped", "giant folder/", false, false},
};

// An ASSERT failure returns from this function, so the remaining cases of that call are skipped.
// deleted is checked only for filed paths, since found is end() otherwise.
void ExpectHandCases(const std::map<std::string, tagFiledEntry>& tree)
{
    for (const tagHandCase& c : kHandCases) {
        SCOPED_TRACE(c.why);
        const auto found = tree.find(c.path);
        ASSERT_EQ(found != tree.end(), c.filed) << c.path;
        if (c.filed) {
            EXPECT_EQ(found->second.deleted, c.deleted) << c.path;
        }
    }
}

// The tests below share s_volume, the volume that BuildHandFolders builds through CVolumeSuite.
class CDRExfatFastScanHandTest : public CVolumeSuite<CHandFolders, BuildHandFolders> {};

TEST_F(CDRExfatFastScanHandTest, FilesWhatTheFoldersHold)
{
    tagScan scan(s_volume->Path());
    ASSERT_TRUE(scan.driver);
    EXPECT_EQ(scan.driver->StartScan(), 0);
    const std::map<std::string, tagFiledEntry> tree = scan.Tree();
    ExpectHandCases(tree);
    // The entry records 100 bytes, but the filed folder reports 4096, one whole cluster.
    EXPECT_EQ(tree.at("small folder/").record->GetFileSize(), kClusterBytes) << "a folder is at least a cluster";
}

struct tagTaskCase {
    const char* why;
    int before;  // the task's state when the walk starts
    int after;   // the state set while the walk waits; -1: none
    bool whole;  // the walk files the whole tree
};

const tagTaskCase kTaskCases[] = {
    {"a paused task is waited for and the walk goes on when it resumes", kTaskPaused, kTaskRunning, true},
    {"a task not started yet is waited for", kTaskIdle, kTaskRunning, true},
    {"a paused task that is stopped ends the walk", kTaskPaused, kTaskStopRequested, false},
    {"a stop request ends the walk", kTaskStopRequested, -1, false},
    {"a forced exit ends the walk", kTaskForcedExit, -1, false},
};

TEST_F(CDRExfatFastScanHandTest, PauseWaitsAndOnlyAStopEndsTheWalk)
{
    // Each case uses a fresh scan that starts in the case's own task state.
    for (const tagTaskCase& c : kTaskCases) {
        SCOPED_TRACE(c.why);
        tagScan scan(s_volume->Path(), c.before);
        ASSERT_TRUE(scan.driver);
        // -2 differs from every return StartScan is expected to give, so an unassigned result
        // would fail the check.
        int result = -2;
        // StartScan blocks while the task is paused or idle, so it runs on its own thread while
        // this thread changes the state.
        std::thread walk([&] { result = scan.driver->StartScan(); });
        if (c.after >= 0) {
            // The 100 ms wait lets the walk reach its wait point. A count of 1 then shows only the
            // volume record was filed before the task went on.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(scan.manager->GetItemCount(), 1) << "only the volume record before the task goes on";
            scan.task->SetState(c.after);
        }
        walk.join();
        // A stopped walk still returns 0; those cases show the stop by an empty tree.
        EXPECT_EQ(result, 0);
        const std::map<std::string, tagFiledEntry> tree = scan.Tree();
        if (c.whole) {
            ExpectHandCases(tree);
        } else {
            EXPECT_TRUE(tree.empty());
        }
    }
}

TEST_F(CDRExfatFastScanHandTest, AScanPausedAndResumedThroughTheScannerFilesTheWholeTree)
{
    // This test goes through the public scanner instead of the harness, over a 512-byte-sector
    // image device.
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(s_volume->Path(), 512);
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemExfat(kFileSystemExfat, device.Get(), nullptr, 0, kImageBytes / 512, 0, nullptr, 0));
    ASSERT_TRUE(fs);
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*fs);
    ASSERT_TRUE(scanner);
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(scanner->Scan(kScanTypeFastScan, fs.Get()));
    ASSERT_TRUE(task);
    // The task is paused right after it starts and resumed 50 ms later. Wait gives it 60 seconds
    // to finish.
    task->StartTask();
    task->PauseTask();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    task->ResumeTask();
    ASSERT_TRUE(task->Wait(60000));
    EXPECT_EQ(task->GetState(), kTaskFinished);
    CDRRefPtr<IDRUnknown> data = CDRRefPtr<IDRUnknown>::Adopt(scanner->GetDataInterface());
    // The data manager is reached through the data interface the scanner hands out.
    IDRDataManager* manager = static_cast<IDRDataManager*>(data->GetInterface(kIDRDataManagerInterface));
    ASSERT_TRUE(manager);
    // The volume's record lies under the scan's first record, beside the records of its ranges.
    for (long long k = -1;; ++k) {
        CDRRefPtr<IDRFileInfo> child = CDRRefPtr<IDRFileInfo>::Adopt(manager->GetChildFolder(0, k));
        ASSERT_TRUE(child) << "no exFAT volume record with entries";
        const std::map<std::string, tagFiledEntry> tree =
            FiledTree(*manager, static_cast<long long>(child->GetFileID()));
        // Range records and empty roots are skipped.
        if (child->GetFileType() != kDRFileTypeFileSystemRoot || tree.empty()) continue;
        ExpectHandCases(tree);
        break;
    }
}

TEST_F(CDRExfatFastScanHandTest, MarksCountDownTheTaskAndAreClearedWhenFoldersClose)
{
    tagScan scan(s_volume->Path());
    ASSERT_TRUE(scan.driver->StartScan() == 0);
    const CDRExfatFastScan* driver = dynamic_cast<CDRExfatFastScan*>(scan.driver.Get());
    ASSERT_TRUE(driver);
    // After the walk, the marks on the root's cluster and on the loop folder's cluster are back to
    // none.
    EXPECT_EQ(driver->Marks().Get(s_volume->Root()), kExfatMarkNone);
    EXPECT_EQ(driver->Marks().Get(kLoop), kExfatMarkNone);
    TASK_PROGRESS_INFO progress{};
    scan.task->GetProgress(&progress);
    // The progress count equals the number of FAT entries, and it is counted down to 0 by the time
    // the walk ends.
    EXPECT_EQ(progress.count, driver->FatEntryCount());
    EXPECT_EQ(progress.left, 0u);
}

// ---- Structures found while carving ----

// Where the hand-built volume's structures lie on the device.
struct tagExfatLayout {
    uint64_t heapBytes, fatBytes;

    // Reads the same boot-sector fields, at the same offsets and with the same shift, as
    // CHandFolders::Make.
    explicit tagExfatLayout(const std::string& image)
    {
        const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
        heapBytes = uint64_t(ReadLe32(ByteSpan(boot), 0x58)) << boot[0x6C];
        fatBytes = uint64_t(ReadLe32(ByteSpan(boot), 0x50)) << boot[0x6C];
    }
    uint64_t Cluster(uint32_t cluster) const { return heapBytes + uint64_t(cluster - 2) * kClusterBytes; }
};

// A directory block carved at `offset`: the parser's node after one parse.
CDRRefPtr<IDRFileParser> CarveBlock(const std::string& image, uint64_t offset)
{
    // The cluster's bytes are padded with a second, zero cluster, so anything the parser reads
    // past the block comes back as zeros.
    std::vector<uint8_t> bytes = ReadFileBytes(image, offset, kClusterBytes);
    bytes.resize(2 * kClusterBytes, 0);
    CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserExfatFdt, offset, "ExFDT");
    // The window starts at sector offset / 512 with 512-byte sectors, so the parser sees the block
    // at its own device position.
    RateAndParse(*parser, *MakeWindow(bytes, offset / 512, 512), offset);
    return parser;
}

struct tagCarvedCase {
    const char* why;
    // offset computes the structure's byte position from the layout, and result is the value
    // InsertParserNode must return.
    FileParserCreateFunc create;  // null: a directory block parsed from the volume
    const char* type;
    uint64_t (*offset)(const tagExfatLayout& layout);
    int result;
};

// The table expects 2 for a structure at the place this volume keeps it, 4 for a directory block
// of an unseen folder, 0 for the same block again and -1 otherwise. The cases run in order, so the
// duplicate follows the first insert.
const tagCarvedCase kCarvedCases[] = {
    {"a table block where the boot sector puts the FAT", CreateFileParserExfatFat, "ExFATFAT",
     [](const tagExfatLayout& l) { return l.fatBytes; }, 2},
    {"a table block elsewhere", CreateFileParserExfatFat, "ExFATFAT",
     [](const tagExfatLayout& l) { return l.fatBytes + 512; }, -1},
    {"an up-case block at cluster 4", CreateFileParserCharFile, "char",
     [](const tagExfatLayout& l) { return l.Cluster(4); }, 2},
    {"an up-case block elsewhere", CreateFileParserCharFile, "char",
     [](const tagExfatLayout& l) { return l.Cluster(5); }, -1},
    {"a directory block of a folder not seen yet is filed", nullptr, "ExFDT",
     [](const tagExfatLayout& l) { return l.Cluster(kTrash); }, 4},
    {"the same block again adds nothing", nullptr, "ExFDT", [](const tagExfatLayout& l) { return l.Cluster(kTrash); },
     0},
    {"a directory block inside a cluster is not the volume's", nullptr, "ExFDT",
     [](const tagExfatLayout& l) { return l.Cluster(kTrash) + 512; }, -1},
    {"a structure past the volume's end", CreateFileParserExfatFat, "ExFATFAT",
     [](const tagExfatLayout&) { return kImageBytes + 4096; }, -1},
};

TEST_F(CDRExfatFastScanHandTest, CarvedStructuresOfALostVolume)
{
    const tagExfatLayout layout(s_volume->Path());
    // The scan is never started, so each structure reaches the driver only through
    // InsertParserNode, as carving would deliver it.
    tagScan lost(s_volume->Path());
    ASSERT_TRUE(lost.driver);
    for (const tagCarvedCase& c : kCarvedCases) {
        SCOPED_TRACE(c.why);
        const uint64_t offset = c.offset(layout);
        CDRRefPtr<IDRFileParser> parser =
            c.create ? CreateAt(c.create, offset, c.type) : CarveBlock(s_volume->Path(), offset);
        EXPECT_EQ(lost.driver->InsertParserNode(NodeOf(*parser)), c.result);
    }
    // The block's folder is not named by the block: it waits inside the unnamed folder.
    const std::map<std::string, tagFiledEntry> tree = lost.Tree();
    // The unnamed folder's child is named by the block's byte offset, not by its cluster number.
    const std::string folder = "/DIR " + std::to_string(layout.Cluster(kTrash)) + "/";
    ASSERT_EQ(tree.count(folder), 1u);
    EXPECT_EQ(tree.count(folder + "alive.txt"), 1u);
    EXPECT_EQ(tree.size(), 3u) << "the unnamed folder, the block's folder and its one entry";
}

TEST_F(CDRExfatFastScanHandTest, ListedRecordsLandWhereTheirFolderIs)
{
    tagScan scan(s_volume->Path());
    ASSERT_EQ(scan.driver->StartScan(), 0);
    // InsertListedRecords adds its records aimed at span's cluster. The tree shows where each one
    // landed, and the returned count shows whether any counted as found files.
    const uint64_t counted = InsertListedRecords(*scan.driver, *scan.task, kSpan);
    const std::map<std::string, tagFiledEntry> tree = scan.Tree();
    EXPECT_EQ(tree.count("span/listed.txt"), 1u);
    EXPECT_EQ(tree.count("/Dir 999/stray.txt"), 1u);
    EXPECT_EQ(counted, 0u) << "carved entries do not count as files found by the walk";
}

// A boot sector is hostile: a volume length whose bytes pass 64 bits gives
// the volume no range rather than one wrapped to a few bytes.
TEST(CDRExfatFastScanRangeTest, AVolumeLengthPast64BitsOfBytesHasNoRange)
{
    CTestFolder folder;
    const std::string image = folder.File("long.img");
    ASSERT_TRUE(MakeEmptyVolume(image));
    // 0x48 is the exFAT boot sector's 8-byte little-endian volume length in sectors. Setting only
    // the top byte to 0x02 gives 2^57.
    std::vector<uint8_t> length(8, 0);
    length[7] = 0x02;  // 2^57 sectors: 2^66 bytes
    ASSERT_TRUE(WriteFileBytes(image, 0x48, length));
    tagScan scan(image);
    ASSERT_TRUE(scan.driver);
    // Both values start at 7, so a zero sum shows GetStartEnd cleared each of them.
    unsigned long long start = 7;
    unsigned long long end = 7;
    EXPECT_EQ(scan.driver->GetStartEnd(start, end), -1);
    EXPECT_EQ(start + end, 0u);
}

}  // namespace
}  // namespace NORV
