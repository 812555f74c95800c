// The log-file pass of the NTFS fast scan: record pages written into the
// log file of an mkntfs volume bring back what the MFT no longer shows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "ImageFileDevice.h"
#include "MemoryDevice.h"
#include "NtfsLogPageBytes.h"
#include "NtfsScanRun.h"

namespace NORV {
namespace {

// 16 MiB images, so kImageBytes / 512 = 32,768 sectors.
constexpr uint64_t kImageBytes = 16 << 20;

// The device byte offset of the log file's first cluster.
uint64_t LogFileStart(const std::string& image, unsigned clusterBytes)
{
    // Loads the whole image into memory and opens it as NTFS, only to read the runs of record 2's
    // data attribute.
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(ReadFileBytes(image, 0, kImageBytes));
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemNtfs(kFileSystemNtfs, device.Get(), nullptr, 0, kImageBytes / 512, 0, nullptr, 0));
    CDRFileSystemNtfs& ntfs = dynamic_cast<CDRFileSystemNtfs&>(*fs);
    std::vector<tagNTFS_RUN> runs;
    unsigned long long size = 0;
    // Returns 0 when the runs cannot be read, which the test rejects with ASSERT_GT.
    if (!ntfs.GetAttributeRuns(ntfs.GetMftRecord(true, 2), kNtfsData, runs, size) || runs.empty()) return 0;
    // The first run's cluster times clusterBytes gives a byte offset on the device.
    return runs.front().firstCluster * clusterBytes;
}

class CDRNtfsLogPassTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(CDRNtfsLogPassTest, RecordPagesBringBackWhatTheMftNoLongerShows)
{
    const unsigned clusterBytes = GetParam();
    CTestFolder folder;
    const std::string image = folder.File("log.img");
    ASSERT_TRUE(MakeNtfsImage(image, kImageBytes, 512, clusterBytes, "Log"));
    {
        CFuseNtfsMount mount(image, folder.MakeFolder("mnt"));
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        // "$R0A1B2C" is the folder the Want cases treat as the recycle bin.
        ASSERT_TRUE(RunTool({"mkdir", mount.Path() + "/$R0A1B2C", mount.Path() + "/docs"}));
        ASSERT_TRUE(RunTool({"cp", folder.Write("a", "now"), mount.Path() + "/live.txt"}));
        ASSERT_TRUE(mount.Unmount());
    }
    const long long live = InodeOf(image, "/live.txt");
    const long long recycled = InodeOf(image, "/$R0A1B2C");
    const long long docs = InodeOf(image, "/docs");
    ASSERT_GT(live, 0);
    ASSERT_GT(recycled, 0);
    ASSERT_GT(docs, 0);
    constexpr uint32_t kEmptySlot = 50;  // formatted by mkntfs, never used
    // Inode numbers narrowed to 32 bits for the images.
    const auto n = [](long long v) { return static_cast<uint32_t>(v); };
    // Two pages, each 4096 bytes whatever the cluster size.
    const std::vector<uint8_t> first = LogRecordPage({
        {64, LogRecordImage("revived.txt", kEmptySlot, 0x0000, n(docs), 40)},
        {64 + 1024, LogRecordImage("live.txt", n(live), 0x0001, 5, 3)},
        {64 + 2048, LogRecordImage("older.txt", n(live), 0x0001, 5, 3)},
    });
    // Images for slots already in use: Projects for the recycle folder, docs-old for docs, and
    // far.txt for record 1,000,000, past the table.
    const std::vector<uint8_t> second = LogRecordPage({
        {64, LogRecordImage("Projects", n(recycled), 0x0003, 5, 0, true)},
        {64 + 1024, LogRecordImage("docs-old", n(docs), 0x0003, 5, 0, true)},
        {64 + 2048, LogRecordImage("far.txt", 1000000, 0x0001, 5, 3)},
    });
    // Images for the empty slots 51 and 52. inner.txt's parent is 51, the logged folder lostdir.
    const std::vector<uint8_t> third = LogRecordPage({
        {64, LogRecordImage("lostdir", kEmptySlot + 1, 0x0002, 5, 0, true)},
        {64 + 1024, LogRecordImage("inner.txt", kEmptySlot + 2, 0x0000, kEmptySlot + 1, 5)},
    });
    // Pages go at byte offsets 3, 5 and 6 times 4096 from the log's start, the same for every
    // cluster size.
    const uint64_t log = LogFileStart(image, clusterBytes);
    ASSERT_GT(log, 0u);
    ASSERT_TRUE(WriteFileBytes(image, log + 3 * 4096, first));
    ASSERT_TRUE(WriteFileBytes(image, log + 5 * 4096, second));
    ASSERT_TRUE(WriteFileBytes(image, log + 6 * 4096, third));

    tagNtfsScanRun run = RunNtfsFastScan(MakeImageFileDevice(image), kImageBytes / 512);
    ASSERT_EQ(run.startScan, 0);
    ASSERT_EQ(run.rebuild, 0);
    std::map<std::string, tagScannedItem> items;
    // Drops the "$" system paths but keeps "/$R0A1B2C", so the recycle case can be checked.
    for (const auto& item : run.Items()) {
        if (item.first.find("/$") == std::string::npos || item.first == "/$R0A1B2C") items.insert(item);
    }
    struct Want {
        const char* why;
        const char* path;
        bool present;
    };
    const Want kWant[] = {
        {"a file image for an empty slot comes back under its logged parent", "/docs/revived.txt", true},
        {"an image of the file now in its slot adds nothing", "/live.txt #2", false},
        {"an image with another name than the slot's file comes back", "/older.txt", true},
        {"a folder renamed into the recycle bin comes back under its old name", "/Projects", true},
        {"a folder image with another name than a folder outside the bin does not", "/docs-old", false},
        {"an image past the table is ignored", "/far.txt", false},
        {"the live file stays", "/live.txt", true},
        {"a folder image for an empty slot is filed once", "/lostdir", true},
        {"...and only once", "/lostdir #2", false},
        {"a file image goes into the folder image of its parent", "/lostdir/inner.txt", true},
    };
    for (const Want& w : kWant) {
        SCOPED_TRACE(w.why);
        EXPECT_EQ(items.count(w.path), w.present ? 1u : 0u);
    }
    ASSERT_TRUE(items.count("/docs/revived.txt"));
    EXPECT_TRUE(items.at("/docs/revived.txt").deleted);
    // 40 is the size given in revived.txt's image.
    EXPECT_EQ(items.at("/docs/revived.txt").size, 40u);
    // The image's place on the device: its page's byte address plus its offset in the page.
    EXPECT_EQ(items.at("/docs/revived.txt").record->GetFilePosition(), log + 3 * 4096 + 64);
}

// Clusters equal to, smaller than and larger than the 4096-byte pages.
INSTANTIATE_TEST_SUITE_P(ClusterSizes, CDRNtfsLogPassTest, ::testing::Values(4096u, 1024u, 8192u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "Cluster" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace NORV
