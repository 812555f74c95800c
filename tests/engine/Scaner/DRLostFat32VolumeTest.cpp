// The lost FAT32 volume test: a volume made by mkfs.vfat and filled with
// mtools, its boot sectors wiped, is rebuilt from the allocation-table and
// directory blocks the structure parsers carve from it, and the rebuilt
// driver's fast scan reads every file back exactly; hand-made node pairs and
// hostile geometries are refused before any file system is made.
#include "Scaner/DRLostFat32Volume.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "ByteSpan.h"
#include "DiskImageTools.h"
#include "FakeStructureNode.h"
#include "FileParser/CDRFileParserFat32Fat.h"
#include "FileParser/CDRFileParserFat32Fdt.h"
#include "FileSystem/IDRFileSystem.h"
#include "ImageFileDevice.h"
#include "LostVolumeRun.h"
#include "NamedContent.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "Scaner/IDRFileSystemDrvMgr.h"

namespace NORV {
namespace {

// 300 MiB is 614400 sectors of 512 bytes, or 76800 clusters of 8 sectors.
constexpr uint64_t kVolumeBytes = 300ull << 20;  // 8-sector clusters: enough of them for mtools to see FAT32
// The volume starts 1 MiB into the disk, at disk sector 2048 (kVolumeSector), so every sector the
// tests expect is 2048 above the volume's own numbering.
constexpr uint64_t kVolumeOffset = 1ull << 20;
// There is 1 MiB before the volume and 1 MiB after it, 302 MiB in all, which is the 618496 sectors
// the raw file system in TwoTablesBesideAnotherVolumeMakeOne spans.
constexpr uint64_t kDiskBytes = kVolumeOffset + kVolumeBytes + (1ull << 20);
constexpr uint64_t kVolumeSector = kVolumeOffset / 512;
constexpr int kUnknownMode = 0x490;  // the unknown-volume category's bits

// Each carving row gives a node kind, the parser that builds it and the byte pattern handed to
// CarveNodeGroup. The first pattern holds embedded bytes, so its string is built with an explicit
// length of 7.
const std::vector<tagStructureRow> kFat32Rows = {
    {"FAT32FAT", CreateFileParserFat32Fat, std::string("\xF8\xFF\xFF\x0F\xFF\xFF\xFF", 7), 0},
    {"FAT32FDT", CreateFileParserFat32Fdt, ".      ", 0},
};

// One disk holding a FAT32 volume at 1 MiB whose boot sector, information
// sector and backup boot sector are zeroed.
class CLostFat32Disk {
public:
    // The image is built with mkfs.vfat and mtools, two boot-sector fields are read, and then the
    // volume is copied into the larger disk with its front zeroed. The && chain stops at the first
    // tool that fails, and Make then returns false before anything is placed.
    bool Make()
    {
        const std::string volume = m_dir.File("volume.img");
        bool ok = MakeFat32Image(volume, kVolumeBytes, 512, 8) && Mkdir(volume, "docs") &&
                  Mkdir(volume, "docs/inner") && Mkdir(volume, "photos") && Put(volume, "top.txt", 300) &&
                  Put(volume, "docs/report long name.doc", 20000) && Put(volume, "docs/inner/deep.bin", 70000) &&
                  Put(volume, "photos/one.jpg", 5000) && Put(volume, "photos/two.jpg", 4096);
        if (!ok) return false;
        const std::vector<uint8_t> boot = ReadFileBytes(volume, 0, 512);
        const ByteSpan b(boot);
        // Byte 14 of a FAT boot sector is the 16-bit reserved-sector count. It has to be read
        // here, before PlaceWipedVolume zeroes the front, because the placed disk no longer holds
        // it.
        m_reserved = ReadLe16(b, 14);
        // Byte 36 is the 32-bit FAT32 sectors-per-table field.
        m_sectorsPerFat = ReadLe32(b, 36);
        return PlaceWipedVolume(volume, m_disk, kDiskBytes, kVolumeOffset, {{0, 16}});
    }

    const std::string& Path() const { return m_disk; }
    const std::map<std::string, std::string>& Written() const { return m_written; }
    // This is the disk sector of the first allocation table: the volume's 2048 plus the reserved
    // count, for example 2048 + 32 = 2080 when 32 sectors are reserved.
    uint64_t FatSector() const { return kVolumeSector + m_reserved; }
    // The data area follows two tables of equal size, so with 2080 from FatSector and 600 sectors
    // per table the first data sector would be 2080 + 1200 = 3280.
    uint64_t FirstDataSector() const { return FatSector() + 2 * m_sectorsPerFat; }
    uint64_t SectorsPerFat() const { return m_sectorsPerFat; }

private:
    // The expected content is stored under the path before mcopy runs. Every file is staged
    // through a folder file named source before being copied to ::/path.
    bool Put(const std::string& volume, const std::string& path, size_t size)
    {
        m_written[path] = NamedContent(path, size);
        return RunMtool("mcopy", volume, {m_dir.Write("source", m_written[path]), "::/" + path});
    }
    bool Mkdir(const std::string& volume, const std::string& path)
    {
        // Directories go into the map with a trailing slash and empty content, so ExpectEveryFile
        // also demands that each directory is found under that key with nothing in it.
        m_written[path + "/"] = std::string();
        return RunMtool("mmd", volume, {"::/" + path});
    }

    CTestFolder m_dir;
    // This is initialised from m_dir, which works only because m_dir is declared first and members
    // are built in declaration order.
    std::string m_disk = m_dir.File("disk.img");
    std::map<std::string, std::string> m_written;
    uint64_t m_reserved = 0;
    uint64_t m_sectorsPerFat = 0;
};

// The disk is built once in SetUpTestSuite and shared by every test in the suite. Each test reads
// it through its own device and bench.
class DRLostFat32VolumeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A raw pointer is used because a static member has no fixture object to own it;
        // TearDownTestSuite deletes it.
        s_disk = new CLostFat32Disk();
        s_made = s_disk->Make();
    }
    static void TearDownTestSuite()
    {
        delete s_disk;
        s_disk = nullptr;
    }
    // An ASSERT that fails in SetUp skips the test body, so no test runs against a half-built
    // disk.
    void SetUp() override { ASSERT_TRUE(s_made) << "mkfs.vfat or mtools failed"; }

    // The nodes carved from the tables and the first few MiB of data.
    static CHeldNodeGroup Carve(IDRDevice& device)
    {
        // The window runs from disk byte 1 MiB, the volume's first byte, to 7 MiB.
        return CarveNodeGroup(device, kFat32Rows, kVolumeOffset, kVolumeOffset + (6ull << 20));
    }
    // Only the written paths are checked, so extra entries in the scan are allowed. The ASSERT_NE
    // returns from this helper, not from the test, so the first missing path also ends the check
    // of the paths after it.
    static void ExpectEveryFile(IDRFileSystemDrv& driver, IDRDataManager& manager)
    {
        const std::map<std::string, std::string> found = ScanLostVolume(driver, manager);
        for (const auto& [path, content] : s_disk->Written()) {
            SCOPED_TRACE(path);
            const auto at = found.find(path);
            ASSERT_NE(at, found.end());
            // Using EXPECT_TRUE on == keeps gtest from printing both contents, which can be up to
            // 70000 bytes each, when they differ.
            EXPECT_TRUE(at->second == content) << "read back byte for byte";
        }
    }

    static CLostFat32Disk* s_disk;
    static bool s_made;
};

CLostFat32Disk* DRLostFat32VolumeTest::s_disk = nullptr;
bool DRLostFat32VolumeTest::s_made = false;

TEST_F(DRLostFat32VolumeTest, RebuildsTheWipedVolumeFromItsCarvedNodes)
{
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(s_disk->Path()));
    CHeldNodeGroup group = Carve(*bench.device);
    // At least four carved nodes must be present before a rebuild is attempted.
    ASSERT_GE(group->ListSize(), 4);
    // Adopt takes over the reference the factory returns. No given volume is passed, so the driver
    // has to come from the carved group alone.
    CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(TestFileSystemDrvFat32(
        group.Get(), nullptr, bench.device.Get(), bench.manager.Get(), bench.task.Get(), kUnknownMode));
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->GetFileSystemMode(), kUnknownMode) << "the category's bits reach the driver";
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver->GetFileSystem());
    // Cluster 2 is the first data cluster in FAT32, so its sector must match the one computed from
    // the boot-sector fields read before the wipe.
    EXPECT_EQ(fileSystem->GetSectorOfFirstCluser(2), s_disk->FirstDataSector());
    EXPECT_EQ(fileSystem->GetSectorsPerCluser(), 8);
    EXPECT_EQ(fileSystem->GetBootSector(), 0u) << "tables below sector 65536: the volume starts at the disk's start";
    ExpectEveryFile(*driver, *bench.manager);
}

TEST_F(DRLostFat32VolumeTest, NoUnknownSearchWithoutItsModeBitOrWithoutAGroup)
{
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(s_disk->Path()));
    CHeldNodeGroup group = Carve(*bench.device);
    // Each call drops one input: the 0x10 bit of the mode, the group, the device or the manager.
    // Every one of them must yield no driver.
    EXPECT_FALSE(TestFileSystemDrvFat32(group.Get(), nullptr, bench.device.Get(), bench.manager.Get(), bench.task.Get(),
                                        kUnknownMode & ~0x10));
    EXPECT_FALSE(TestFileSystemDrvFat32(nullptr, nullptr, bench.device.Get(), bench.manager.Get(), bench.task.Get(),
                                        kUnknownMode));
    EXPECT_FALSE(
        TestFileSystemDrvFat32(group.Get(), nullptr, nullptr, bench.manager.Get(), bench.task.Get(), kUnknownMode));
    EXPECT_FALSE(
        TestFileSystemDrvFat32(group.Get(), nullptr, bench.device.Get(), nullptr, bench.task.Get(), kUnknownMode));
}

// Two table nodes alone beside a volume of another type make a FAT32 volume
// whose data follows the second table; beside a FAT32 volume they do not.
TEST_F(DRLostFat32VolumeTest, TwoTablesBesideAnotherVolumeMakeOne)
{
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(s_disk->Path()));
    // This is a raw file system over the whole disk, 618496 sectors, wrapped in a driver. It is
    // the volume of another type beside which the two tables are judged.
    CDRRefPtr<IDRFileSystem> raw = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemRawRange, bench.device.Get(), nullptr, 0, kDiskBytes / 512, 0, nullptr, 0));
    CDRRefPtr<IDRFileSystemDrv> given =
        CDRRefPtr<IDRFileSystemDrv>::Adopt(CreateFileSystemDrvRaw(raw.Get(), bench.manager.Get(), bench.task.Get()));
    ASSERT_TRUE(given);
    // The two table nodes sit exactly one table apart, given as byte offsets on the disk with
    // indexes 0 and 1. The data then has to start right after the second table, at FatSector + 2 *
    // SectorsPerFat, which is the sector FirstDataSector returns.
    CDRRefPtr<CFakeStructureNode> first = CFakeStructureNode::Make("FAT32FAT", s_disk->FatSector() * 512, 0);
    CDRRefPtr<CFakeStructureNode> second =
        CFakeStructureNode::Make("FAT32FAT", (s_disk->FatSector() + s_disk->SectorsPerFat()) * 512, 1);
    CHeldNodeGroup tables = GroupOf({first.Get(), second.Get()});
    CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(TestFileSystemDrvFat32(
        tables.Get(), given.Get(), bench.device.Get(), bench.manager.Get(), bench.task.Get(), 0x46));
    ASSERT_TRUE(driver);
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver->GetFileSystem());
    EXPECT_EQ(fileSystem->GetSectorOfFirstCluser(2), s_disk->FirstDataSector());
    // 8 sectors per cluster is the default the tables keep.
    ExpectEveryFile(*driver, *bench.manager);

    // The rebuilt volume as the given one: a FAT32 search needs three nodes.
    EXPECT_FALSE(TestFileSystemDrvFat32(tables.Get(), driver.Get(), bench.device.Get(), bench.manager.Get(),
                                        bench.task.Get(), 0x46));
}

// ---- Node pairs ----

struct tagPairCase {
    const char* why;
    // These are the disk sectors of two directory nodes and the cluster numbers passed to them as
    // indexes.
    uint64_t firstSector, firstIndex, secondSector, secondIndex;
    // This is the first data sector put into the candidate before the call; 0 leaves it to be
    // derived from the pair.
    uint64_t knownFirstData;
    // This is the expected return of Test33Fat32Para: 1 when the pair is accepted, -1 when it is
    // refused.
    int expected;
    int sectorsPerCluster;
    // These are the candidate's values after the call. Refused cases leave 8 sectors per cluster
    // and whatever first data sector was already there.
    uint64_t firstData;
};

// In the first case, 64 sectors between clusters 3 and 5 give 64 / 2 = 32 sectors per cluster, and
// cluster 2 lies one cluster below sector 10000, at 9968. A known 9000 disagrees with this, so it
// stays and the call returns -1. A gap of 96 / 2 = 48 is refused, and 10 - 32 would fall below
// sector 0.
const tagPairCase kPairCases[] = {
    {"64 sectors over two clusters", 10000, 3, 10064, 5, 0, 1, 32, 9968},
    {"the same with the first data sector known", 10000, 3, 10064, 5, 9968, 1, 32, 9968},
    {"a known first data sector elsewhere", 10000, 3, 10064, 5, 9000, -1, 32, 9000},
    {"48 sectors per cluster", 10000, 3, 10096, 5, 0, -1, 8, 0},
    {"more clusters than sectors between", 10000, 3, 10002, 6, 0, -1, 8, 0},
    {"the next node lies lower", 10064, 3, 10000, 5, 0, -1, 8, 0},
    {"the next node has a lower cluster", 10000, 5, 10064, 3, 0, -1, 8, 0},
    {"cluster 2 would lie before the device", 10, 3, 74, 5, 0, -1, 8, 0},
    {"a cluster number below 2", 0, 0, 64, 1, 0, -1, 8, 0},
};

TEST(DRLostFat32PairTest, DirectoryPairsGiveTheClusterSize)
{
    for (const tagPairCase& c : kPairCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CFakeStructureNode> first = CFakeStructureNode::Make("FAT32FDT", c.firstSector * 512, c.firstIndex);
        CDRRefPtr<CFakeStructureNode> second =
            CFakeStructureNode::Make("FAT32FDT", c.secondSector * 512, c.secondIndex);
        CHeldNodeGroup group = GroupOf({first.Get(), second.Get()});
        TEST_FAT32_PARA candidate;
        candidate.firstDataSector = c.knownFirstData;
        // The candidate lives for the whole loop body, so the second call below starts from what
        // this call left in it.
        EXPECT_EQ(Test33Fat32Para(group.Get(), first.Get(), candidate), c.expected);
        EXPECT_EQ(candidate.sectorsPerCluster, c.sectorsPerCluster);
        EXPECT_EQ(candidate.firstDataSector, c.firstData);
        // Starting from the last node there is no next node to pair with, so the result is -1
        // whatever the first call set.
        EXPECT_EQ(Test33Fat32Para(group.Get(), second.Get(), candidate), -1) << "no node after the last";
    }
}

// ---- Table layout ----

struct tagLayoutCase {
    const char* why;
    eFat32Layout form;
    uint64_t start, count, fatSector, sectorsPerFat, firstData;
    bool laid;
    uint64_t wantStart, wantFatSector;
    int fats, reserved;
    // These are the expected values after layout; they are zero and go unchecked in refused cases.
    uint64_t wantPerFat;
};

// An all-ones start sector marks a volume whose boot-sector position is unknown.
constexpr uint64_t kUnknownStart = ~0ull;

// clang-format off
const tagLayoutCase kLayoutCases[] = {
    {"tables at 70000 with unknown start", eFat32Layout::UnknownStart, kUnknownStart, 4000000, 70000, 1000, 72000,
     true, 4465, 70000, 2, 65535, 1000},
    {"tables low on the disk", eFat32Layout::UnknownStart, kUnknownStart, 4000000, 2080, 1009, 4098, true, 0, 2080,
     2, 2080, 1009},
    {"4001 sectors in front of the data", eFat32Layout::WithBoot, 0, 4000000, 100, 0, 4101, true, 0, 100, 1, 100,
     4001},
    {"two tables fill the even front", eFat32Layout::WithBoot, 0, 4000000, 100, 0, 8100, true, 0, 100, 2, 100,
     4000},
    {"no tables known, a short front behind a boot sector", eFat32Layout::WithBoot, 1000, 100000, 0, 0, 1050, true,
     1000, 1001, 1, 1, 49},
    {"tables before the boot sector", eFat32Layout::WithBoot, 5000, 100000, 100, 0, 8000, false, 0, 0, 0, 0, 0},
    {"data before the tables", eFat32Layout::WithBoot, 0, 100000, 9000, 0, 8000, false, 0, 0, 0, 0, 0},
    {"data past the volume's end", eFat32Layout::WithBoot, 0, 100, 50, 0, 200, false, 0, 0, 0, 0, 0},
    {"unknown start, data past the device's end", eFat32Layout::UnknownStart, kUnknownStart, 100, 0, 0, 200, false,
     0, 0, 0, 0, 0},
};
// clang-format on

TEST(DRLostFat32LayoutTest, TablesAreLaidOutInFrontOfTheData)
{
    for (const tagLayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.why);
        TEST_FAT32_PARA para;
        para.startSector = c.start;
        para.sectorCount = c.count;
        para.fatSector = c.fatSector;
        para.sectorsPerFat = c.sectorsPerFat;
        para.firstDataSector = c.firstData;
        // Tables at 70000 lie above what the 16-bit reserved field can reach, so reserved is 65535
        // and the start is 70000 - 65535 = 4465. Tables at 2080 give start 0 with 2080 reserved,
        // and 2080 + 2 * 1009 = 4098 matches two tables. With no table size given, the front is
        // split: 4001 odd sectors make one table, 8000 even sectors make two of 4000, and with no
        // tables known they begin at 1001, one past the boot sector, leaving 49.
        ASSERT_EQ(LayOutFat32Tables(para, c.form, 0), c.laid);
        if (!c.laid) continue;
        EXPECT_EQ(para.startSector, c.wantStart);
        EXPECT_EQ(para.fatSector, c.wantFatSector);
        EXPECT_EQ(para.fatCount, c.fats);
        EXPECT_EQ(para.reservedSectors, c.reserved);
        EXPECT_EQ(para.sectorsPerFat, c.wantPerFat);
        // Every laid-out case is typed FAT32, whichever form was used.
        EXPECT_EQ(para.fileSystemType, static_cast<uint64_t>(kFileSystemFat32));
    }
}

// ---- Hostile geometry ----

struct tagGeometryCase {
    const char* why;
    // lowestNode is the sector of the lowest carved node. A volume starting above it is refused,
    // as in the second case.
    uint64_t start, count, fatSector, sectorsPerFat, firstData, lowestNode;
    int reserved;
    bool built;
};

// 64 MiB, or 131072 sectors, is the exact size of the device these cases are checked against.
constexpr uint64_t kSmallDiskSectors = (64ull << 20) / 512;

// The sound volume keeps every rule: 0 + 32 reserved puts the tables at 32, 32 + 2 * 1000 puts the
// data at 2032, and 131072 sectors fit the device. Each other case breaks one rule: start 100
// above node 50, one sector too many, a start plus count that wraps past 2^64, tables below the
// start, data at 3000 instead of 2032, a reserved count of 31 instead of 32, data at 2032 past a
// 1000-sector volume, or an all-ones start.
const tagGeometryCase kGeometryCases[] = {
    {"a sound volume", 0, kSmallDiskSectors, 32, 1000, 2032, 2032, 32, true},
    {"the volume starts past its nodes", 100, 1000, 132, 100, 332, 50, 32, false},
    {"the volume runs past the device", 0, kSmallDiskSectors + 1, 32, 1000, 2032, 2032, 32, false},
    {"start and count wrap", ~0ull - 2000, 100000, ~0ull - 1968, 900, ~0ull - 168, ~0ull, 32, false},
    {"tables before the boot sector", 100, 1000, 32, 100, 232, 232, 32, false},
    {"the tables do not end where the data starts", 0, 100000, 32, 1000, 3000, 3000, 32, false},
    {"the reserved field does not say where the tables are", 0, 100000, 32, 1000, 2032, 2032, 31, false},
    {"data past the volume", 0, 1000, 32, 1000, 2032, 2032, 32, false},
    {"an unknown start", ~0ull, 1000, 32, 100, 232, 232, 32, false},
};

TEST(DRLostFat32GeometryTest, HostileGeometryMakesNoFileSystem)
{
    CTestFolder folder;
    const std::string disk = folder.File("disk.img");
    // This sparse image has exactly kSmallDiskSectors sectors, so the case with one sector more
    // really runs past the device's end.
    ASSERT_TRUE(MakeSparseFile(disk, kSmallDiskSectors * 512));
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(disk));
    for (const tagGeometryCase& c : kGeometryCases) {
        SCOPED_TRACE(c.why);
        TEST_FAT32_PARA para;
        para.startSector = c.start;
        para.sectorCount = c.count;
        para.fatSector = c.fatSector;
        para.sectorsPerFat = c.sectorsPerFat;
        para.firstDataSector = c.firstData;
        para.reservedSectors = c.reserved;
        CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(
            MakeFileSystemDrv(para, bench.device.Get(), bench.manager.Get(), bench.task.Get(), 0x490, c.lowestNode));
        EXPECT_EQ(static_cast<bool>(driver), c.built);
    }
    TEST_FAT32_PARA sound;
    sound.startSector = 0;
    sound.sectorCount = 100000;
    sound.fatSector = 32;
    sound.sectorsPerFat = 1000;
    sound.firstDataSector = 2032;
    sound.reservedSectors = 32;
    // The sound geometry still yields nothing with no device or with no task, so either null alone
    // is enough to refuse.
    EXPECT_FALSE(MakeFileSystemDrv(sound, nullptr, bench.manager.Get(), bench.task.Get(), 0, 2032));
    EXPECT_FALSE(MakeFileSystemDrv(sound, bench.device.Get(), bench.manager.Get(), nullptr, 0, 2032));
}

}  // namespace
}  // namespace NORV
