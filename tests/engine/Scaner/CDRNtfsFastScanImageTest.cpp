// The NTFS fast scan over volumes made by mkntfs and filled through ntfs-3g:
// the tree it files must hold what ntfsls lists, deleted files flagged and
// readable, on volumes of 512- and 4096-byte sectors and of clusters smaller
// than a log page.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ImageFileDevice.h"
#include "NtfsScanRun.h"
#include "Scaner/CDRNtfsFastScan.h"

namespace NORV {
namespace {

// 24 MiB per image. The scans pass kImageBytes / 512, that is 49,152 sectors, as the device size.
constexpr uint64_t kImageBytes = 24 << 20;

// Fills size bytes from a seeded multiply-add sequence, keeping bits 16 to 23 of each state. The
// same seed always gives the same bytes, so a test can rebuild a file's content to compare against
// instead of keeping it.
std::vector<uint8_t> Pattern(size_t size, unsigned seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// One char per byte, so binary content can be compared as std::string in EXPECT_EQ.
std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Paths ntfsls -R lists, system files and the "." and ".." entries left out.
std::set<std::string> ListedPaths(const std::string& image)
{
    std::string out;
    // A tool failure yields an empty set, which the test rejects with ASSERT_FALSE instead of
    // comparing against nothing.
    if (!RunTool({"ntfsls", "-R", "-p", "/", image}, "", &out)) return {};
    std::set<std::string> paths;
    std::istringstream lines(out);
    std::string line, folder;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // A line such as "/docs:" opens a folder's listing. The root's "/:" leaves folder empty,
        // so its entries become "/name" and not "//name".
        if (line.back() == ':' && line.front() == '/') {
            folder = line.substr(0, line.size() - 1);
            if (folder == "/") folder.clear();
            continue;
        }
        if (line == "." || line == "..") continue;
        // Example: under "/docs:" the line "old" gives "/docs/old".
        paths.insert(folder + "/" + line);
    }
    return paths;
}

// One volume geometry, passed to MakeNtfsImage by each instantiation.
struct tagVolume {
    unsigned sectorBytes;
    unsigned clusterBytes;
};

// What the image holds; written once per geometry.
const char kContentFile[] = "/media/random.bin";
const char kCompressedFile[] = "/docs/reports/2026/q1.txt";
const char kSparseFile[] = "/media/sparse.bin";
const char kDeletedFile[] = "/media/deleted.bin";
const char kDeletedInFolder[] = "/docs/old/gone.txt";
const char kLinkA[] = "/top.txt";
const char kLinkB[] = "/docs/top-link.txt";

class CDRNtfsFastScanImageTest : public ::testing::TestWithParam<tagVolume> {
protected:
    // Builds the image, mounts it through FUSE, writes and deletes the fixtures, then unmounts so
    // every change is on the image before a test body scans it. A skip here skips the test bodies
    // too.
    void SetUp() override
    {
        const tagVolume v = GetParam();
        m_image = m_folder.File("ntfs.img");
        ASSERT_TRUE(
            MakeNtfsImage(m_image, kImageBytes, v.sectorBytes, v.clusterBytes, "Scan Vol", v.clusterBytes <= 4096));
        // Kept as a member so the deleted file's recovered bytes can be compared after its source
        // is gone.
        m_deleted = Pattern(70000, 5);
        m_deletedSmall = "a short deleted text that fits in its record";
        // streams_interface=windows is what lets the "name:stream" path below write a named
        // stream.
        CFuseNtfsMount mount(m_image, m_folder.MakeFolder("mnt"), "streams_interface=windows");
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        const std::string root = mount.Path();
        for (const char* dir : {"/docs/reports/2026", "/docs/old", "/media", "/empty"}) {
            ASSERT_TRUE(RunTool({"mkdir", "-p", root + dir}));
        }
        // The test rebuilds Pattern(150000, 1) to check this file.
        ASSERT_TRUE(RunTool({"cp", m_folder.Write("a", AsText(Pattern(150000, 1))), root + kContentFile}));
        // 90,000 'q' bytes plus "tail" make 90,004 bytes.
        ASSERT_TRUE(RunTool({"cp", m_folder.Write("b", std::string(90000, 'q') + "tail"), root + kCompressedFile}));
        ASSERT_TRUE(RunTool({"cp", m_folder.Write("c", "top text"), root + kLinkA}));
        // A hard link: both names refer to one file, which the test expects to be filed once.
        ASSERT_TRUE(RunTool({"ln", root + kLinkA, root + kLinkB}));
        // "alternate" is 9 bytes, while the unnamed stream holds the 8 bytes of "top text". The
        // size check tells them apart.
        ASSERT_TRUE(RunTool({"cp", m_folder.Write("d", "alternate"), root + kLinkA + ":stream"}));
        // 3,000,000 bytes long with no data written yet.
        ASSERT_TRUE(RunTool({"truncate", "-s", "3000000", root + kSparseFile}));
        // Six bytes at offset 1,500,000. conv=notrunc keeps the length at 3,000,000.
        ASSERT_TRUE(RunTool({"dd", "if=" + m_folder.Write("e", "middle"), "of=" + root + kSparseFile, "bs=1",
                             "seek=1500000", "conv=notrunc", "status=none"}));
        ASSERT_TRUE(RunTool({"cp", m_folder.Write("f", AsText(m_deleted)), root + kDeletedFile}));
        ASSERT_TRUE(RunTool({"cp", m_folder.Write("g", m_deletedSmall), root + kDeletedInFolder}));
        // Forty files, note0.txt to note39.txt, each copied from the rewritten scratch file "h".
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(RunTool({"cp", m_folder.Write("h", "n" + std::to_string(i)),
                                 root + "/docs/reports/note" + std::to_string(i) + ".txt"}));
        }
        // Deletions come after all the writes, so both deleted files had their content on the
        // volume first.
        ASSERT_TRUE(RunTool({"rm", root + kDeletedFile}));
        // Removes the folder together with gone.txt, so both the folder and the file inside it
        // become deleted items.
        ASSERT_TRUE(RunTool({"rm", "-r", root + "/docs/old"}));
        ASSERT_TRUE(mount.Unmount());
    }

    // Owns the image, the scratch files and the mount point for the life of the test.
    CTestFolder m_folder;
    std::string m_image;
    std::vector<uint8_t> m_deleted;
    std::string m_deletedSmall;
};

TEST_P(CDRNtfsFastScanImageTest, TreeHoldsWhatTheVolumeListsAndTheDeletedFiles)
{
    // The whole image is the device. Both the start and the rebuild must return 0 before the tree
    // is read.
    tagNtfsScanRun run = RunNtfsFastScan(MakeImageFileDevice(m_image), kImageBytes / 512);
    ASSERT_EQ(run.startScan, 0);
    ASSERT_EQ(run.rebuild, 0);
    // Keyed by full path, so items are matched by path.
    const std::map<std::string, tagScannedItem> tree = run.Items();

    std::set<std::string> live;
    for (const auto& item : tree) {
        // Deleted items and any path through a "/$" name are left out, so live can be matched
        // against ntfsls's listing.
        if (!item.second.deleted && item.first.find("/$") == std::string::npos) live.insert(item.first);
    }
    std::set<std::string> expected = ListedPaths(m_image);
    ASSERT_FALSE(expected.empty());
    // A file with two names is one MFT record: it is filed under one of them.
    ASSERT_TRUE(expected.count(kLinkA) && expected.count(kLinkB));
    EXPECT_NE(live.count(kLinkA) + live.count(kLinkB), 0u);
    // Whichever name the scan filed the linked file under, the other name is dropped from
    // expected. If neither was filed, the EXPECT_NE above has already failed.
    expected.erase(live.count(kLinkA) ? kLinkB : kLinkA);
    EXPECT_EQ(live, expected);

    // The deleted folder and both deleted files must be present and flagged.
    for (const char* path : {kDeletedFile, kDeletedInFolder, "/docs/old"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(tree.count(path));
        EXPECT_TRUE(tree.at(path).deleted);
    }
    // The deleted content must come back whole: the 70,000 bytes of Pattern(70000, 5), then the
    // short text.
    EXPECT_EQ(run.Data(tree.at(kDeletedFile)), AsText(m_deleted));
    EXPECT_EQ(run.Data(tree.at(kDeletedInFolder)), m_deletedSmall);
    EXPECT_EQ(run.Data(tree.at(kContentFile)), AsText(Pattern(150000, 1)));
    EXPECT_EQ(run.Data(tree.at(kCompressedFile)), std::string(90000, 'q') + "tail");
    // 3,000,000 zero bytes with "middle" at offset 1,500,000, matching what SetUp wrote to the
    // sparse file.
    std::string sparse(3000000, '\0');
    sparse.replace(1500000, 6, "middle");
    EXPECT_EQ(run.Data(tree.at(kSparseFile)), sparse);
    // Must be 8, the length of "top text", not 9 from the named stream.
    EXPECT_EQ(tree.at(live.count(kLinkA) ? kLinkA : kLinkB).size, 8u)
        << "the unnamed stream's size, not the named one's";
}

TEST_P(CDRNtfsFastScanImageTest, ProgressCountsEveryFileAndRebuildRunsOnce)
{
    tagNtfsScanRun run = RunNtfsFastScan(MakeImageFileDevice(m_image), kImageBytes / 512);
    ASSERT_EQ(run.startScan, 0);
    ASSERT_EQ(run.rebuild, 0);
    // The item count after the first rebuild, the baseline for a repeated one.
    const long long items = run.dataManager->GetItemCount();
    EXPECT_EQ(run.driver->Rebuild(), 0);
    EXPECT_EQ(run.dataManager->GetItemCount(), items) << "a second rebuild files nothing";
    unsigned long long files = 0;
    // Counts the non-folder items. The task's first result must equal this count, with nothing
    // left.
    for (const auto& item : run.Items()) files += item.second.folder ? 0 : 1;
    EXPECT_EQ(run.task->GetTaskResult0(), files);
    EXPECT_EQ(run.task->GetTaskLeft(), 0u);
    // EndRebuild follows the repeated Rebuild, and the driver must then report completion.
    EXPECT_EQ(run.driver->EndRebuild(), 0);
    EXPECT_TRUE(run.driver->IsComplete());
}

// Points the file name of record `number` at parent `parent`, in place.
bool SetParentOf(const std::string& image, long long number, long long parent)
{
    // The record's byte offset comes from the boot sector: the 16-bit value at 11 times the byte
    // at 13 gives clusterBytes, and the 64-bit cluster number at 0x30 times clusterBytes, plus
    // number * 1024, points at the record.
    const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    const ByteSpan b(boot);
    const uint64_t clusterBytes = uint64_t(ReadLe16(b, 11)) * boot[13];
    // Records are taken to be 1024 bytes each.
    const uint64_t at = ReadLe64(b, 0x30) * clusterBytes + static_cast<uint64_t>(number) * 1024;
    std::vector<uint8_t> record = ReadFileBytes(image, at, 1024);
    // Walks the attributes from the offset stored at 0x14 in the record. It stops at the
    // 0xFFFFFFFF marker, at a zero length, or when fewer than 25 bytes remain.
    for (size_t offset = ReadLe16(ByteSpan(record), 0x14); offset + 24 < record.size();) {
        const uint32_t type = ReadLe32(ByteSpan(record), offset);
        const uint32_t length = ReadLe32(ByteSpan(record), offset + 4);
        if (type == 0xFFFFFFFF || length == 0) break;
        if (type == 0x30) {
            // The 16-bit value at 0x14 of the attribute locates its value. The parent reference is
            // the first 8 bytes there.
            const size_t value = offset + ReadLe16(ByteSpan(record), offset + 0x14);
            // The parent field must not cross a sector tail the update sequence owns.
            if (value % 512 > 502) return false;
            std::vector<uint8_t> reference(8, 0);
            // The parent's low six bytes in little-endian order. Bytes 6 and 7 stay zero.
            for (int k = 0; k < 6; ++k) reference[k] = static_cast<uint8_t>(parent >> (8 * k));
            return WriteFileBytes(image, at + value, reference);
        }
        offset += length;
    }
    // Reached when no attribute of type 0x30 came before the walk stopped.
    return false;
}

TEST(CDRNtfsFastScanImage, AThreeFolderParentCycleEnds)
{
    CTestFolder folder;
    const std::string image = folder.File("cycle.img");
    // 8 MiB with 512-byte sectors and 4096-byte clusters.
    ASSERT_TRUE(MakeNtfsImage(image, 8 << 20, 512, 4096, "Cycle"));
    {
        CFuseNtfsMount mount(image, folder.MakeFolder("mnt"));
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        ASSERT_TRUE(RunTool({"mkdir", "-p", mount.Path() + "/x/y/z"}));
        ASSERT_TRUE(RunTool({"cp", folder.Write("f", "inside"), mount.Path() + "/x/y/z/f.txt"}));
        ASSERT_TRUE(mount.Unmount());
    }
    // Inode numbers are looked up on the unmounted image.
    const long long x = InodeOf(image, "/x"), z = InodeOf(image, "/x/y/z");
    ASSERT_GT(x, 0);
    ASSERT_GT(z, 0);
    // x's parent becomes z: x -> z -> y -> x.
    ASSERT_TRUE(SetParentOf(image, x, z));

    // 8 MiB / 512 = 16,384 sectors.
    tagNtfsScanRun run = RunNtfsFastScan(MakeImageFileDevice(image), (8 << 20) / 512);
    ASSERT_EQ(run.startScan, 0);
    ASSERT_EQ(run.rebuild, 0);
    // Counts each of the four names by their last path component, so each must appear exactly once
    // whatever folder it lands in.
    std::map<std::string, int> seen;
    for (const auto& item : run.Items()) {
        const std::string name = item.first.substr(item.first.rfind('/') + 1);
        if (name == "x" || name == "y" || name == "z" || name == "f.txt") ++seen[name];
    }
    EXPECT_EQ(seen, (std::map<std::string, int>{{"f.txt", 1}, {"x", 1}, {"y", 1}, {"z", 1}}));
    // Filing x walks up to z, then y, whose parent x is already waiting: the
    // cycle is cut there and y goes under the root item.
    const std::map<std::string, tagScannedItem> items = run.Items();
    // z keeps f.txt and follows y into the root item.
    for (const char* path : {"/y", "/y/z", "/y/z/x", "/y/z/f.txt"}) EXPECT_TRUE(items.count(path)) << path;
}

// Without ntfs-3g's driver a deletion is made as one leaves it: the file's
// record loses its in-use flag, its data stays where it was.
TEST(CDRNtfsFastScanImage, ARecordNoLongerInUseIsADeletedFileReadBackWhole)
{
    CTestFolder folder;
    const std::string image = folder.File("deleted.img");
    constexpr uint64_t kBytes = 8 << 20;
    ASSERT_TRUE(MakeNtfsImage(image, kBytes, 512, 4096, "Gone"));
    const std::vector<uint8_t> content = Pattern(123457, 9);
    // ntfscp writes straight into the unmounted image, with no FUSE mount.
    ASSERT_TRUE(RunTool({"ntfscp", image, folder.Write("src", AsText(content)), "gone.bin"}));
    ASSERT_TRUE(RunTool({"ntfscp", image, folder.Write("kept", "kept"), "kept.txt"}));
    const long long inode = InodeOf(image, "/gone.bin");
    ASSERT_GT(inode, 0);
    const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    // The cluster size is 4096, as the image was made. The record offset is worked out as in
    // SetParentOf.
    const uint64_t record = ReadLe64(ByteSpan(boot), 0x30) * 4096 + static_cast<uint64_t>(inode) * 1024;
    // Two zero bytes at 0x16 clear the record's flags, leaving its attributes and data clusters
    // untouched.
    ASSERT_TRUE(WriteFileBytes(image, record + 0x16, {0, 0}));

    tagNtfsScanRun run = RunNtfsFastScan(MakeImageFileDevice(image), kBytes / 512);
    ASSERT_EQ(run.startScan, 0);
    const std::map<std::string, tagScannedItem> tree = run.Items();
    ASSERT_TRUE(tree.count("/gone.bin"));
    ASSERT_TRUE(tree.count("/kept.txt"));
    EXPECT_TRUE(tree.at("/gone.bin").deleted);
    EXPECT_FALSE(tree.at("/kept.txt").deleted);
    // 123,457 bytes read back from the clusters the cleared record still points at.
    EXPECT_EQ(run.Data(tree.at("/gone.bin")), AsText(content));
}

TEST(CDRNtfsFastScanImage, AHostileTableSizeIsBoundByTheVolume)
{
    CTestFolder folder;
    const std::string image = folder.File("huge.img");
    constexpr uint64_t kBytes = 8 << 20;
    ASSERT_TRUE(MakeNtfsImage(image, kBytes, 512, 4096, "Huge"));
    const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    // The byte offset of the MFT's first record, the table's own record.
    const uint64_t at = ReadLe64(ByteSpan(boot), 0x30) * 4096;
    std::vector<uint8_t> record = ReadFileBytes(image, at, 1024);
    size_t data = 0;
    // Finds the first attribute of type 0x80. data stays 0 if a zero length or the record's end
    // comes first.
    for (size_t offset = ReadLe16(ByteSpan(record), 0x14); offset + 0x40 < record.size();) {
        const uint32_t length = ReadLe32(ByteSpan(record), offset + 4);
        if (ReadLe32(ByteSpan(record), offset) == 0x80) data = offset;
        if (data != 0 || length == 0) break;
        offset += length;
    }
    ASSERT_NE(data, 0u);
    // The runs start at the offset stored at 0x20 in the attribute.
    const size_t runs = data + ReadLe16(ByteSpan(record), data + 0x20);
    // Example: runs % 512 == 499 puts the five patched bytes at 499 to 503, clear of the sector's
    // last two bytes.
    ASSERT_LT(runs % 512, 500u);
    // The first run claims 2^24 - 1 clusters (64 GiB of table) and the sizes agree.
    std::vector<uint8_t> patched = {0x13, 0xFF, 0xFF, 0xFF, 0x00};
    ASSERT_TRUE(WriteFileBytes(image, at + runs, patched));
    std::vector<uint8_t> size(8, 0);
    size[5] = 0x10;  // 2^44 bytes
    // All three 8-byte size fields, at 0x28, 0x30 and 0x38, get 2^44, so no smaller size
    // contradicts the run.
    for (size_t field : {0x28u, 0x30u, 0x38u}) ASSERT_TRUE(WriteFileBytes(image, at + data + field, size));

    tagNtfsScanRun run = RunNtfsFastScan(MakeImageFileDevice(image), kBytes / 512);
    EXPECT_EQ(run.startScan, 0);
    // 8 MiB / 1024 = 8,192 slots at most.
    EXPECT_LE(run.driver->GetMaxScanIndex(), kBytes / 1024) << "no more slots than the volume holds records";
}

// Each geometry reruns SetUp and both parameterized tests.
INSTANTIATE_TEST_SUITE_P(Geometries, CDRNtfsFastScanImageTest,
                         ::testing::Values(tagVolume{512, 4096}, tagVolume{4096, 4096}, tagVolume{512, 1024},
                                           tagVolume{512, 8192}),
                         [](const ::testing::TestParamInfo<tagVolume>& info) {
                             // Names such as Sector512Cluster4096.
                             return "Sector" + std::to_string(info.param.sectorBytes) + "Cluster" +
                                    std::to_string(info.param.clusterBytes);
                         });

}  // namespace
}  // namespace NORV
