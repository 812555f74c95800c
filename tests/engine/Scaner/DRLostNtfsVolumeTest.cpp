// The lost NTFS volume test: a volume made by mkntfs with files copied in by
// ntfscp, its boot sector and backup wiped, is placed again from the MFT
// records the record parser carves (from the MFT itself and from its
// mirror) and the rebuilt driver's fast scan reads every file back exactly;
// hand-made record nodes cover the placements and the refusals.
#include "Scaner/DRLostNtfsVolume.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "ByteSpan.h"
#include "DiskImageTools.h"
#include "FakeStructureNode.h"
#include "FileParser/CDRFileParserMftRecord.h"
#include "FileSystem/IDRFileSystem.h"
#include "ImageFileDevice.h"
#include "LostVolumeRun.h"
#include "NamedContent.h"
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {
namespace {

// The volume is 64 MiB, which is 131072 sectors or 16384 clusters of 4096 bytes.
constexpr uint64_t kVolumeBytes = 64ull << 20;
constexpr uint64_t kVolumeOffset = 1ull << 20;
// There is 1 MiB on each side of the volume, 66 MiB in all.
constexpr uint64_t kDiskBytes = kVolumeOffset + kVolumeBytes + (1ull << 20);
constexpr uint64_t kClusterBytes = 4096;
constexpr int kUnknownMode = 0x490;
constexpr int kKnownMode = 0x46;

// This is the single carving row. NTFS file records begin with the ASCII signature FILE, which is
// the pattern here, and the MFT record parser builds the nodes.
const std::vector<tagStructureRow> kMftRows = {{"mft", CreateFileParserMftRecord, "FILE", 0}};

// One disk holding an NTFS volume at 1 MiB whose boot sector and backup boot
// sector are zeroed.
class CLostNtfsDisk {
public:
    // The volume is built with mkntfs using 512-byte sectors, 4096-byte clusters and the label
    // LOST, and three files are copied into its root. The MFT and mirror cluster numbers are read
    // next, and then the volume is placed with two sectors zeroed.
    bool Make()
    {
        const std::string volume = m_dir.File("volume.img");
        bool ok = MakeNtfsImage(volume, kVolumeBytes, 512, kClusterBytes, "LOST") && Put(volume, "small.txt", 300) &&
                  Put(volume, "report.doc", 200000) && Put(volume, "photo.jpg", 45000);
        if (!ok) return false;
        const std::vector<uint8_t> boot = ReadFileBytes(volume, 0, 512);
        // Bytes 0x30 and 0x38 of an NTFS boot sector hold the cluster numbers of the MFT and of
        // its mirror. They must be read from the unwiped image, because the placed disk loses
        // them.
        m_mftCluster = ReadLe64(ByteSpan(boot), 0x30);
        m_mirrorCluster = ReadLe64(ByteSpan(boot), 0x38);
        // Sector 0 is the boot sector, and sector 131071, the volume's last, holds the backup boot
        // sector.
        return PlaceWipedVolume(volume, m_disk, kDiskBytes, kVolumeOffset, {{0, 1}, {kVolumeBytes / 512 - 1, 1}});
    }

    const std::string& Path() const { return m_disk; }
    const std::map<std::string, std::string>& Written() const { return m_written; }
    // This is the disk byte of the MFT: the 1 MiB lead plus cluster times 4096, so cluster 4, for
    // example, gives 1048576 + 16384 = 1064960.
    uint64_t MftOffset() const { return kVolumeOffset + m_mftCluster * kClusterBytes; }
    uint64_t MirrorOffset() const { return kVolumeOffset + m_mirrorCluster * kClusterBytes; }

private:
    bool Put(const std::string& volume, const std::string& name, size_t size)
    {
        m_written[name] = NamedContent(name, size);
        // Each file is copied to the root, so the scan must find it under its bare name.
        return RunTool({"ntfscp", "-f", volume, m_dir.Write("source", m_written[name]), "/" + name});
    }

    CTestFolder m_dir;
    // This is built from m_dir, which is declared first and so already exists.
    std::string m_disk = m_dir.File("disk.img");
    std::map<std::string, std::string> m_written;
    uint64_t m_mftCluster = 0;
    uint64_t m_mirrorCluster = 0;
};

class DRLostNtfsVolumeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_disk = new CLostNtfsDisk();
        s_made = s_disk->Make();
    }
    static void TearDownTestSuite()
    {
        delete s_disk;
        s_disk = nullptr;
    }
    // Each test gets a fresh bench over the shared disk. If building failed, the ASSERT returns
    // before the bench is made.
    void SetUp() override
    {
        ASSERT_TRUE(s_made) << "mkntfs or ntfscp failed";
        m_bench = MakeLostVolumeBench(MakeImageFileDevice(s_disk->Path()));
    }

    // This wraps the NTFS probe with this test's bench and adopts the reference it returns.
    CDRRefPtr<IDRFileSystemDrv> Test(IDRFileNodeList* group, IDRFileSystemDrv* given, int mode)
    {
        return CDRRefPtr<IDRFileSystemDrv>::Adopt(
            TestFileSystemDrvNtfs(group, given, m_bench.device.Get(), m_bench.manager.Get(), m_bench.task.Get(), mode));
    }
    void ExpectEveryFile(IDRFileSystemDrv& driver)
    {
        // Only the written names are checked. An ASSERT_NE failure here returns from the helper,
        // not from the test.
        const std::map<std::string, std::string> found = ScanLostVolume(driver, *m_bench.manager);
        for (const auto& [name, content] : s_disk->Written()) {
            SCOPED_TRACE(name);
            const auto at = found.find(name);
            ASSERT_NE(at, found.end());
            EXPECT_TRUE(at->second == content) << "read back byte for byte";
        }
    }

    static CLostNtfsDisk* s_disk;
    static bool s_made;
    tagLostVolumeBench m_bench;
};

CLostNtfsDisk* DRLostNtfsVolumeTest::s_disk = nullptr;
bool DRLostNtfsVolumeTest::s_made = false;

TEST_F(DRLostNtfsVolumeTest, TheMftsFirstRecordsPlaceTheWipedVolume)
{
    // 64 KiB from the MFT's start covers 64 records of 1024 bytes, of which at least five must be
    // carved.
    CHeldNodeGroup group = CarveNodeGroup(*m_bench.device, kMftRows, s_disk->MftOffset(), s_disk->MftOffset() + 65536);
    ASSERT_GE(group->ListSize(), 5);
    CDRRefPtr<IDRFileSystemDrv> driver = Test(group.Get(), nullptr, kUnknownMode);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->GetFileSystemMode(), kUnknownMode | 0x80) << "placed by a pair of records";
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver->GetFileSystem());
    // Disk sector 2048 is the volume's real start, found even though both boot sectors are zeroed.
    EXPECT_EQ(fileSystem->GetBootSector(), kVolumeOffset / 512);
    ExpectEveryFile(*driver);

    // The same records beside the volume they came from belong to it.
    CDRRefPtr<IDRFileSystemDrv> again = Test(group.Get(), driver.Get(), kKnownMode);
    // Given the driver the records came from and the known mode, the probe hands back that same
    // driver object rather than a new one.
    EXPECT_EQ(again.Get(), driver.Get());
}

TEST_F(DRLostNtfsVolumeTest, TheMirrorsRecordsPlaceItByTheMirrorsCluster)
{
    CHeldNodeGroup group =
        CarveNodeGroup(*m_bench.device, kMftRows, s_disk->MirrorOffset(), s_disk->MirrorOffset() + kClusterBytes);
    ASSERT_EQ(group->ListSize(), 4);
    CDRRefPtr<IDRFileSystemDrv> driver = Test(group.Get(), nullptr, kUnknownMode);
    ASSERT_TRUE(driver);
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver->GetFileSystem());
    EXPECT_EQ(fileSystem->GetBootSector(), kVolumeOffset / 512);
    ExpectEveryFile(*driver);
}

TEST_F(DRLostNtfsVolumeTest, GroupsThatDoNotOpenWithRecordsZeroAndOneAreRefused)
{
    // 16 KiB covers 16 records, of which only the first four are used below.
    CHeldNodeGroup carved = CarveNodeGroup(*m_bench.device, kMftRows, s_disk->MftOffset(), s_disk->MftOffset() + 16384);
    ASSERT_GE(carved->ListSize(), 4);
    std::vector<IDRFileNode*> nodes;
    // Raw pointers are kept here. They stay usable because carved holds the nodes for the rest of
    // the test.
    for (CDRRefPtr<IDRFileNode> node = CDRRefPtr<IDRFileNode>::Adopt(carved->GetHeadNode()); node;
         node = CDRRefPtr<IDRFileNode>::Adopt(carved->GetNextNode(node.Get()))) {
        nodes.push_back(node.Get());
    }
    CHeldNodeGroup fromTwo = GroupOf({nodes[2], nodes[3]});
    EXPECT_FALSE(Test(fromTwo.Get(), nullptr, kUnknownMode)) << "the head is record 2";
    // Records 1 and 0 in reverse order are refused too, as are an empty group and no group at all.
    CHeldNodeGroup swapped = GroupOf({nodes[1], nodes[0], nodes[2]});
    EXPECT_FALSE(Test(swapped.Get(), nullptr, kUnknownMode));
    CHeldNodeGroup empty = GroupOf({});
    EXPECT_FALSE(Test(empty.Get(), nullptr, kUnknownMode));
    EXPECT_FALSE(Test(nullptr, nullptr, kUnknownMode));
}

// ---- Hand-made records ----

struct tagRecordNode {
    // This is the node's byte position on the disk.
    uint64_t position;
    int32_t bytesPerCluster;
    int32_t recordBytes;
    uint64_t recordNumber;
    // This is the cluster the record reports: in these cases the MFT's cluster for record 0 and
    // the mirror's cluster for record 1.
    uint64_t firstCluster;
};

struct tagPlaceCase {
    const char* why;
    std::vector<tagRecordNode> records;
    int mode;
    bool built;
    uint64_t start;
    // This is the expected mode after placement, including any bits the probe adds.
    long long modeAfter;
};

// 3 GiB is 786432 clusters of 4096 bytes, so a record 0 at 3 GiB naming cluster 786432 puts the
// volume's start at 0. In the mirror case, record 1 names cluster 256, and 256 * 4096 is the 1 MiB
// where those records lie, so the start is again 0.
constexpr uint64_t k3GiB = 3221225472ull;
// The device is 4 GiB, so records placed at 3 GiB lie on it.
constexpr uint64_t kBigDiskBytes = 4ull << 30;

// clang-format off
const tagPlaceCase kPlaceCases[] = {
    {"the MFT's first five records at 3 GiB",
     {{k3GiB, 4096, 1024, 0, 786432}, {k3GiB + 1024, 4096, 1024, 1, 2}, {k3GiB + 2048, 4096, 1024, 2, 0},
      {k3GiB + 3072, 4096, 1024, 3, 0}, {k3GiB + 4096, 4096, 1024, 4, 0}},
     kUnknownMode, true, 0, kUnknownMode | 0x80},
    {"the mirror's four records place the volume by the mirror",
     {{1ull << 20, 4096, 1024, 0, 786432}, {(1ull << 20) + 1024, 4096, 1024, 1, 256},
      {(1ull << 20) + 2048, 4096, 1024, 2, 0}, {(1ull << 20) + 3072, 4096, 1024, 3, 0}},
     kUnknownMode, true, 0, kUnknownMode | 0x80},
    {"a lone record far in takes the default MFT cluster", {{k3GiB + 5 * 1024, 4096, 1024, 5, 9}}, 0x50, true, 0,
     0x50 | 0x308},
    {"a lone record near the start takes an MFT in cluster 1", {{8192 + 2048, 4096, 1024, 2, 0}}, 0x50, true, 8,
     0x50 | 0x308},
    {"a lone record in the first cluster has no place", {{2048, 4096, 1024, 1, 0}}, 0x50, false, 0, 0},
    {"a lone record without the mode's leave", {{k3GiB, 4096, 1024, 0, 786432}}, kUnknownMode & ~0x40, false, 0, 0},
    {"records of different cluster sizes", {{k3GiB, 4096, 1024, 0, 786432}, {k3GiB + 1024, 8192, 1024, 1, 2}},
     kUnknownMode, false, 0, 0},
    {"a record size not a multiple of 1024", {{k3GiB, 4096, 1000, 0, 786432}, {k3GiB + 1000, 4096, 1000, 1, 2}},
     kUnknownMode, false, 0, 0},
    {"a cluster size not a multiple of 512", {{k3GiB, 4000, 1024, 0, 786432}, {k3GiB + 1024, 4000, 1024, 1, 2}},
     kUnknownMode, false, 0, 0},
    {"the MFT's cluster lies before the device", {{4096, 4096, 1024, 0, 786432}, {5120, 4096, 1024, 1, 2},
      {6144, 4096, 1024, 2, 0}, {7168, 4096, 1024, 3, 0}, {8192, 4096, 1024, 4, 0}},
     kUnknownMode, false, 0, 0},
    {"a first cluster whose byte offset wraps", {{k3GiB, 4096, 1024, 0, ~0ull / 2}, {k3GiB + 1024, 4096, 1024, 1, 2},
      {k3GiB + 2048, 4096, 1024, 2, 0}, {k3GiB + 3072, 4096, 1024, 3, 0}, {k3GiB + 4096, 4096, 1024, 4, 0}},
     kUnknownMode, false, 0, 0},
    {"a mirror cluster further in than its record lies", {{k3GiB, 4096, 1024, 0, 2}, {k3GiB + 1024, 4096, 1024, 1, 1ull << 40}},
     kUnknownMode, false, 0, 0},
    // Its offset in the MFT lies just below 2^64: taken from the record's
    // position it would wrap below zero to an MFT just past the record, on the device.
    {"a lone record whose number puts the MFT's start before the device",
     {{k3GiB, 4096, 1024, (1ull << 54) - 1, 9}}, 0x50, false, 0, 0},
};
// clang-format on

TEST(DRLostNtfsPlaceTest, RecordsPlaceTheVolumeOrAreRefused)
{
    // Lone records: record 5 at 3 GiB + 5120 puts the MFT at 3 GiB, which is cluster 786432,
    // giving start 0. Record 2 at 10240 puts the MFT at 8192, and an MFT in cluster 1 makes the
    // start 8192 - 4096 = 4096 bytes, or sector 8. Record 1 at 2048 puts the MFT at 1024, where no
    // cluster 1 fits.
    CTestFolder folder;
    const std::string disk = folder.File("disk.img");
    ASSERT_TRUE(MakeSparseFile(disk, kBigDiskBytes));
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(disk));
    for (const tagPlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.why);
        // kept owns the fake nodes, so the raw pointers collected in nodes stay valid for the
        // whole case.
        std::vector<CDRRefPtr<CFakeStructureNode>> kept;
        std::vector<IDRFileNode*> nodes;
        for (const tagRecordNode& r : c.records) {
            kept.push_back(CFakeStructureNode::Make("mft", r.position, r.recordNumber));
            kept.back()->SetRecordInfo(r.bytesPerCluster, r.recordBytes, r.recordNumber, r.firstCluster);
            nodes.push_back(kept.back().Get());
        }
        CHeldNodeGroup group = GroupOf(nodes);
        CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(TestFileSystemDrvNtfs(
            group.Get(), nullptr, bench.device.Get(), bench.manager.Get(), bench.task.Get(), c.mode));
        // This ASSERT stops the whole test at the first case whose outcome differs.
        ASSERT_EQ(static_cast<bool>(driver), c.built);
        if (!driver) continue;
        CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver->GetFileSystem());
        EXPECT_EQ(fileSystem->GetBootSector(), c.start);
        EXPECT_EQ(driver->GetFileSystemMode(), c.modeAfter);
    }
}

TEST(DRLostNtfsPlaceTest, ClustersPerRecordInTheBootSector)
{
    // NTFS stores this value as a signed byte. A record of one cluster or more gives the cluster
    // count, as 8192 / 4096 = 2, and a smaller record gives minus the power of two of its byte
    // size, as 1024 = 2^10 gives -10.
    EXPECT_EQ(NtfsClustersPerRecord(4096, 4096), 1);
    EXPECT_EQ(NtfsClustersPerRecord(8192, 4096), 2);
    EXPECT_EQ(NtfsClustersPerRecord(1024, 4096), -10);
    EXPECT_EQ(NtfsClustersPerRecord(4096, 65536), -12);
    EXPECT_EQ(NtfsClustersPerRecord(0x100000000ull, 512), -10) << "no power up to 2^31 holds it";
}

}  // namespace
}  // namespace NORV
