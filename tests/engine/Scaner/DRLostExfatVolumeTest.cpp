// The lost exFAT volume test: a volume made by mkfs.exfat whose folders and
// files are hand-built entry sets (one file's clusters chained through the
// table), its boot region wiped, is rebuilt from the table, up-case, root
// and directory blocks the structure parsers carve, and the rebuilt
// driver's fast scan reads every file back exactly. Hand-made nodes cover the
// spacing rules and the levels; a 2 TiB device shows that the searches take
// one step per cluster size, not one per cluster.
#include "Scaner/DRLostExfatVolume.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string>

#include "ByteSpan.h"
#include "DiskImageTools.h"
#include "ExfatEntries.h"
#include "FakeStructureNode.h"
#include "FileParser/CDRFileParserCharFile.h"
#include "FileParser/CDRFileParserExRoot.h"
#include "FileParser/CDRFileParserExfatFat.h"
#include "FileParser/CDRFileParserExfatFdt.h"
#include "FileSystem/IDRFileSystem.h"
#include "ImageFileDevice.h"
#include "LostVolumeRun.h"
#include "NamedContent.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "Scaner/DRLostVolumeHooks.h"
#include "Scaner/IDRFileSystemDrvMgr.h"
#include "SlotOverride.h"

namespace NORV {
namespace {

// A 64 MiB volume placed 1 MiB into a 66 MiB disk, with 1 MiB of free space after it.
constexpr uint64_t kVolumeBytes = 64ull << 20;
constexpr uint64_t kVolumeOffset = 1ull << 20;
constexpr uint64_t kDiskBytes = kVolumeOffset + kVolumeBytes + (1ull << 20);
// 8192 bytes is 16 sectors of 512, the cluster size the rebuilt driver must report.
constexpr uint32_t kClusterBytes = 8192;
// The standard exFAT directory and archive attribute bits, given to folders and files
// respectively.
constexpr uint32_t kDirectory = 0x10;
constexpr uint32_t kArchive = 0x20;
constexpr uint8_t kChain = 0x01;       // clusters along the table
// Differs from kChain only in the 0x02 bit, which marks the data as one run not read through the
// table.
constexpr uint8_t kNoFatChain = 0x03;  // one run of clusters
constexpr int kUnknownMode = 0x490;

// Each row gives CarveNodeGroup a node type, the parser that creates it, a byte pattern and the
// numbers it matches at.
const std::vector<tagStructureRow> kExfatRows = {
    {"ExFATFAT", CreateFileParserExfatFat, std::string("\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 0},
    {"char", CreateFileParserCharFile, std::string("\x1C\x00\x1D\x00\x1E\x00\x1F\x00", 8), 56},
    {"exroot", CreateFileParserExRoot, std::string("\x81\x00", 2), 32},
    {"ExFDT", CreateFileParserExfatFdt, "\x05", 0, 0},
    {"ExFDT", CreateFileParserExfatFdt, "\x85", 0, 1},
};

// An mkfs.exfat volume of 8 KiB clusters at 1 MiB on a disk: folders docs
// (cluster 5), photos (6) and docs/inner (7) right after the root, files in
// each, one of them chained through the table across scattered clusters;
// then the boot region (sectors 0 to 23) is zeroed.
class CLostExfatDisk {
public:
    bool Make()
    {
        if (!MakeSparseFile(m_volume, kVolumeBytes) ||
            !RunTool({"mkfs.exfat", "-c", std::to_string(kClusterBytes), "-L", "LOSTVOL", m_volume})) {
            return false;
        }
        // Reads the boot sector mkfs.exfat wrote, before the wipe. Bytes 80 and 88 are the table
        // and heap offsets, counted here in 512-byte sectors and turned into volume byte offsets.
        const std::vector<uint8_t> boot = ReadFileBytes(m_volume, 0, 512);
        m_fatBytes = uint64_t(ReadLe32(ByteSpan(boot), 80)) * 512;
        m_heapBytes = uint64_t(ReadLe32(ByteSpan(boot), 88)) * 512;
        // The root must sit at cluster 4, because the root is read from there and the folders are
        // placed at clusters 5, 6 and 7 right after it.
        if (ReadLe32(ByteSpan(boot), 96) != 4) return false;
        std::vector<uint8_t> root = ReadFileBytes(m_volume, ClusterOffset(4), kClusterBytes);
        size_t used = 0;
        while (used < root.size() && root[used] != 0) used += 32;
        root.resize(used);
        std::vector<uint8_t> docs, photos, inner;
        // top.txt sits at cluster 10 and report.doc (20000 bytes) at clusters 11–13. one.jpg (9000
        // bytes) sits at 14–15, and deep.bin (24476 bytes) is chained through 20, 23 and 21, out
        // of order, so no two files share a cluster.
        bool ok = Folder(root, "docs", 5) && Folder(root, "photos", 6) && Folder(docs, "inner", 7) &&
                  File(root, "top.txt", 300, 10) && File(docs, "report.doc", 20000, 11) &&
                  File(photos, "one.jpg", 9000, 14) &&
                  Chained(inner, "deep.bin", 3 * kClusterBytes - 100, {20, 23, 21});
        // Directories are written only once every set has been appended. The volume is then copied
        // into the disk at 1 MiB with its boot sectors zeroed.
        return ok && Fill(4, root) && Fill(5, docs) && Fill(6, photos) && Fill(7, inner) &&
               PlaceWipedVolume(m_volume, m_disk, kDiskBytes, kVolumeOffset, {{0, 24}});
    }

    const std::string& Path() const { return m_disk; }
    const std::map<std::string, std::string>& Written() const { return m_written; }
    // The table's sector on the disk, not the volume: 2048 plus the volume's table offset in
    // sectors.
    uint64_t TableSector() const { return (kVolumeOffset + m_fatBytes) / 512; }
    // The heap's disk sector, which the rebuilt file system must give as cluster 2's sector.
    uint64_t HeapSector() const { return (kVolumeOffset + m_heapBytes) / 512; }

private:
    // A byte offset within the volume image; heap clusters start at 2, so cluster 5 lies 3 × 8192
    // = 24576 bytes into the heap.
    uint64_t ClusterOffset(uint32_t cluster) const { return m_heapBytes + uint64_t(cluster - 2) * kClusterBytes; }
    bool Folder(std::vector<uint8_t>& parent, const std::string& name, uint32_t cluster)
    {
        // Every folder is one cluster long, both its valid and data lengths 8192; nothing here can
        // fail.
        ExfatEntries::Set(parent, false, kDirectory, kNoFatChain, cluster, kClusterBytes, kClusterBytes, name);
        return true;
    }
    bool File(std::vector<uint8_t>& parent, const std::string& name, size_t size, uint32_t cluster)
    {
        // The recorded path is the key the test looks up in the scan's results, so it must match
        // the path the scan reports.
        const std::string path = PathOf(name);
        m_written[path] = NamedContent(path, size);
        ExfatEntries::Set(parent, false, kArchive, kNoFatChain, cluster, size, size, name);
        // No-chain files are written as one contiguous run starting at their first cluster.
        return WriteFileBytes(m_volume, ClusterOffset(cluster),
                              std::vector<uint8_t>(m_written[path].begin(), m_written[path].end()));
    }
    bool Chained(std::vector<uint8_t>& parent, const std::string& name, size_t size, std::vector<uint32_t> clusters)
    {
        const std::string path = PathOf(name);
        m_written[path] = NamedContent(path, size);
        ExfatEntries::Set(parent, false, kArchive, kChain, clusters[0], size, size, name);
        bool ok = true;
        for (size_t k = 0; k < clusters.size(); ++k) {
            // Each table entry names the next cluster, and the last entry holds 0xFFFFFFFF as the
            // chain's end. Here 20 points to 23, 23 to 21, and 21 ends the chain.
            const uint32_t next = k + 1 < clusters.size() ? clusters[k + 1] : 0xFFFFFFFF;
            // A table entry is 4 little-endian bytes at the table offset plus 4 × cluster.
            ok = ok && WriteFileBytes(m_volume, m_fatBytes + 4ull * clusters[k],
                                      {uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16), uint8_t(next >> 24)});
            const size_t from = k * kClusterBytes;
            // The last piece is clipped to the file's size, so cluster 21 gets bytes 16384 to
            // 24475.
            const size_t to = std::min(size, from + kClusterBytes);
            ok = ok &&
                 WriteFileBytes(m_volume, ClusterOffset(clusters[k]),
                                std::vector<uint8_t>(m_written[path].begin() + from, m_written[path].begin() + to));
        }
        return ok;
    }
    // Files live where the folder they are added to was named last.
    std::string PathOf(const std::string& name)
    {
        if (name == "report.doc") return "docs/" + name;
        if (name == "one.jpg") return "photos/" + name;
        if (name == "deep.bin") return "docs/inner/" + name;
        return name;
    }
    // Padding with zeros to a whole cluster leaves an end-of-directory byte after the last set.
    // Taking the sets by value keeps the caller's vector unpadded.
    bool Fill(uint32_t cluster, std::vector<uint8_t> sets)
    {
        sets.resize(kClusterBytes, 0);
        return WriteFileBytes(m_volume, ClusterOffset(cluster), sets);
    }

    CTestFolder m_dir;
    std::string m_volume = m_dir.File("volume.img");
    std::string m_disk = m_dir.File("disk.img");
    std::map<std::string, std::string> m_written;
    uint64_t m_fatBytes = 0;
    uint64_t m_heapBytes = 0;
};

TEST(DRLostExfatVolumeTest, RebuildsTheWipedVolumeFromItsCarvedNodes)
{
    CLostExfatDisk disk;
    ASSERT_TRUE(disk.Make()) << "mkfs.exfat failed";
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(disk.Path()));
    // Nodes are carved from the volume's first 4 MiB, which starts at its wiped boot region, and
    // at least six must be found.
    CHeldNodeGroup group = CarveNodeGroup(*bench.device, kExfatRows, kVolumeOffset, kVolumeOffset + (4ull << 20));
    ASSERT_GE(group->ListSize(), 6);
    // No driver is given, so the volume is rebuilt from the carved group alone.
    CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(TestFileSystemDrvExfat(
        group.Get(), nullptr, bench.device.Get(), bench.manager.Get(), bench.task.Get(), kUnknownMode));
    ASSERT_TRUE(driver);
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver->GetFileSystem());
    EXPECT_EQ(fileSystem->GetSectorOfFirstCluser(2), disk.HeapSector());
    EXPECT_EQ(fileSystem->GetSectorsPerCluser(), 16) << "the coarsest size the blocks' spacing allows";
    // The rebuilt boot sector must lie at or before the table, as on the original volume.
    EXPECT_LE(fileSystem->GetBootSector(), disk.TableSector());

    // Returns the scan's paths with their contents; folders appear with a trailing '/'.
    const std::map<std::string, std::string> found = ScanLostVolume(*driver, *bench.manager);
    for (const std::string folder : {"docs/", "photos/", "docs/inner/"}) EXPECT_EQ(found.count(folder), 1u) << folder;
    for (const auto& [path, content] : disk.Written()) {
        SCOPED_TRACE(path);
        const auto at = found.find(path);
        ASSERT_NE(at, found.end());
        EXPECT_TRUE(at->second == content) << "read back byte for byte, the chained file through the table";
    }
}

// ---- Spacing and levels ----

struct tagNode {
    const char* type;
    uint64_t position;
};

// One scoring case: the nodes, the given volume's layout, the candidate's start and count, a mask
// passed as the last argument, then the expected score, cluster size and heap start.
struct tagScoreCase {
    const char* why;
    std::vector<tagNode> nodes;
    TEST_FAT_PARA layout;
    uint64_t start, count;
    unsigned long long mask;
    int score;
    int sectorsPerCluster;
    uint64_t firstData;
};

// 1 GiB, sector 2097152, so every node lies far from the device's start.
constexpr uint64_t kBase = 1ull << 30;

// A default layout, used where no volume is given.
TEST_FAT_PARA NoVolume() { return TEST_FAT_PARA(); }

TEST_FAT_PARA GivenExfat(uint64_t fatSector, uint64_t firstData)
{
    TEST_FAT_PARA layout;
    layout.fileSystemType = kFileSystemExfat;
    layout.fatSector = fatSector;
    layout.firstDataSector = firstData;
    return layout;
}

// 8192 and 12288 bytes are 16 and 24 sectors. Both are multiples of 4 and 8 but not of 16, and the
// coarser 8 wins. With a mask of 8 only 4 is left. 3072 bytes is 6 sectors and scores -1. With an
// anchor, a heap at kBase/512 − 32 and 16 sectors per cluster puts the root at cluster (32 / 16) +
// 2 = 4.
const std::vector<tagScoreCase>& ScoreCases()
{
    // clang-format off
    static const std::vector<tagScoreCase> cases = {
        {"distances of 8192 and 12288 bytes: only 4 and 8 sectors",
         {{"ExFDT", kBase}, {"ExFDT", kBase + 8192}, {"ExFDT", kBase + 8192 + 12288}}, NoVolume(), ~0ull,
         4ull << 21, 0, 10, 8, kBase / 512 - 3},
        {"a lone distance of 2048 bytes: 4 sectors only", {{"ExFDT", kBase}, {"ExFDT", kBase + 2048}}, NoVolume(),
         ~0ull, 4ull << 21, 0, 10, 4, kBase / 512 - 3},
        {"a distance of 3072 bytes never qualifies", {{"ExFDT", kBase}, {"ExFDT", kBase + 3072}}, NoVolume(), ~0ull,
         4ull << 21, 0, -1, 0, 0},
        {"the given volume's 8 sectors are not proposed",
         {{"ExFDT", kBase}, {"ExFDT", kBase + 8192}, {"ExFDT", kBase + 8192 + 12288}}, NoVolume(), ~0ull,
         4ull << 21, 8, 10, 4, kBase / 512 - 3},
        {"a root anchor on the given volume's heap, its table in front",
         {{"exroot", kBase}, {"ExFDT", kBase + 8192}}, GivenExfat(100, kBase / 512 - 32), 0, 4ull << 21, 0, 30, 16,
         kBase / 512 - 32},
        {"a root anchor with no volume: the table right in front of the heap",
         {{"exroot", kBase}, {"ExFDT", kBase + 8192}}, NoVolume(), ~0ull, 4ull << 21, 0, 25, 16, kBase / 512 - 32},
        {"a table and the up-case table are passed over",
         {{"ExFATFAT", kBase - 65536}, {"char", kBase - 8192}, {"exroot", kBase}, {"ExFDT", kBase + 8192}},
         NoVolume(), ~0ull, 4ull << 21, 0, 25, 16, kBase / 512 - 32},
        {"a single node spaces nothing", {{"ExFDT", kBase}}, NoVolume(), ~0ull, 4ull << 21, 0, -1, 0, 0},
    };
    // clang-format on
    return cases;
}

TEST(DRLostExfatScoreTest, SpacingGivesTheSizesAndTheAnchorTheLevel)
{
    for (const tagScoreCase& c : ScoreCases()) {
        SCOPED_TRACE(c.why);
        // kept holds a reference to each fake node while the group and the call use its raw
        // pointer.
        std::vector<CDRRefPtr<CFakeStructureNode>> kept;
        std::vector<IDRFileNode*> nodes;
        for (const tagNode& n : c.nodes) {
            kept.push_back(CFakeStructureNode::Make(n.type, n.position));
            nodes.push_back(kept.back().Get());
        }
        CHeldNodeGroup group = GroupOf(nodes);
        TEST_EXFAT_PARA candidate;
        candidate.startSector = c.start;
        candidate.sectorCount = c.count;
        // Scoring starts from the first node; the call returns the score and writes the cluster
        // size and heap start into the candidate.
        EXPECT_EQ(Test33ExfatPara(group.Get(), nodes.front(), candidate, c.layout, c.mask), c.score);
        EXPECT_EQ(candidate.sectorsPerCluster, c.sectorsPerCluster);
        EXPECT_EQ(candidate.firstDataSector, c.firstData);
    }
}

TEST(DRLostExfatScoreTest, SameCandidatesCompareOnTheirKnownFields)
{
    TEST_EXFAT_PARA a;
    a.sectorsPerCluster = 8;
    a.fatLength = 100;
    a.firstDataSector = 5000;
    TEST_EXFAT_PARA b = a;
    b.fatLength = 0;
    // A table length of 0 counts as unknown, while the cluster size and heap start must match
    // exactly.
    EXPECT_TRUE(IsSameExfatPara(a, b)) << "an unknown length matches any";
    b.firstDataSector = 6000;
    EXPECT_FALSE(IsSameExfatPara(a, b));
    b = a;
    b.sectorsPerCluster = 16;
    EXPECT_FALSE(IsSameExfatPara(a, b));
}

// ---- Building ----

TEST(DRLostExfatBuildTest, BootShiftsAndHostileGeometry)
{
    CTestFolder folder;
    const std::string image = folder.File("disk.img");
    ASSERT_TRUE(MakeSparseFile(image, 256ull << 20));
    // 256 MiB of 4096-byte sectors gives 65536 sectors, so a sector count of 60000 fits and 70000
    // does not.
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(image, 4096));
    TEST_EXFAT_PARA para;
    para.bytesPerSector = 4096;
    para.sectorsPerCluster = 8;
    para.startSector = 100;
    para.sectorCount = 60000;
    para.fatSector = 124;
    para.fatLength = 8;
    para.firstDataSector = 200;
    para.clusterCount = 7000;
    CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(
        MakeFileSystemDrv(para, bench.device.Get(), bench.manager.Get(), bench.task.Get(), 0x10, 124));
    ASSERT_TRUE(driver);
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(driver->GetFileSystem());
    uint8_t boot[512] = {};
    fileSystem->GetBpb(boot, sizeof(boot));
    // The boot image stores sector and cluster sizes as shifts: 4096 is 2^12 and 8 sectors is 2^3.
    EXPECT_EQ(boot[108], 12);
    EXPECT_EQ(boot[109], 3);
    // The heap starts at the given sector 200.
    EXPECT_EQ(fileSystem->GetSectorOfFirstCluser(2), 200u);

    struct tagHostile {
        const char* why;
        void (*damage)(TEST_EXFAT_PARA&);
        unsigned long long lowestNode;
    };
    // Worked limits: 8 table sectors hold 8192 four-byte entries, enough for 7002, but 2 sectors
    // hold only 2048. 8000 clusters of 8 sectors need 64000 sectors, more than the 60000 in the
    // volume. A start of 100 lies past a lowest node at 99. A table at 2^33 does not fit a 32-bit
    // offset.
    const tagHostile kHostile[] = {
        {"520 bytes per sector", [](TEST_EXFAT_PARA& p) { p.bytesPerSector = 520; }, 124},
        {"a cluster size that is no power of two", [](TEST_EXFAT_PARA& p) { p.sectorsPerCluster = 12; }, 124},
        {"the table before the boot sector", [](TEST_EXFAT_PARA& p) { p.fatSector = 50; }, 124},
        {"the heap before the table", [](TEST_EXFAT_PARA& p) { p.firstDataSector = 120; }, 124},
        {"a table too short for the clusters", [](TEST_EXFAT_PARA& p) { p.fatLength = 2; }, 124},
        {"more clusters than the volume holds", [](TEST_EXFAT_PARA& p) { p.clusterCount = 8000; }, 124},
        {"the volume past the device", [](TEST_EXFAT_PARA& p) { p.sectorCount = 70000; }, 124},
        {"the volume starts past its nodes", [](TEST_EXFAT_PARA&) {}, 99},
        {"a table offset wider than its field",
         [](TEST_EXFAT_PARA& p) {
             p.startSector = 0;
             p.fatSector = 1ull << 33;
             p.firstDataSector = p.fatSector + 100;
         },
         ~0ull},
    };
    for (const tagHostile& c : kHostile) {
        SCOPED_TRACE(c.why);
        // Each damage is applied to a fresh copy of the valid parameters, so every row tests one
        // fault alone.
        TEST_EXFAT_PARA damaged = para;
        c.damage(damaged);
        EXPECT_FALSE(
            MakeFileSystemDrv(damaged, bench.device.Get(), bench.manager.Get(), bench.task.Get(), 0x10, c.lowestNode));
    }
}

TEST(DRLostExfatBuildTest, AGroupThatHoldsADriverIsNotSearched)
{
    CDRRefPtr<CFakeStructureNode> root = CFakeStructureNode::Make("exroot", kBase);
    CDRRefPtr<CFakeStructureNode> dir = CFakeStructureNode::Make("ExFDT", kBase + 8192);
    CHeldNodeGroup group = GroupOf({root.Get(), dir.Get()});
    TEST_EXFAT_PARA para;
    para.sectorCount = 4ull << 21;
    TEST_FAT_PARA layout;
    tagLostVolumeGroupHooks hooks;
    // Answering true for every group makes TestExfatUnknown refuse before any search, whatever the
    // nodes are.
    hooks.hasDriver = [](IDRFileNodeList*) { return true; };
    const CSlotOverride<tagLostVolumeGroupHooks> held(&GetLostVolumeGroupHooks, &SetLostVolumeGroupHooks, hooks);
    CTestFolder folder;
    const std::string image = folder.File("disk.img");
    ASSERT_TRUE(MakeSparseFile(image, 4ull << 30));
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(image));
    EXPECT_FALSE(TestExfatUnknown(group.Get(), bench.device.Get(), bench.manager.Get(), bench.task.Get(), kUnknownMode,
                                  para, layout, 0));
}

// ---- Search bounds ----

// Directory blocks at the end of a 2 TiB device, beside a small given
// volume at its start: every heap below the blocks down to the volume lies
// past the volume's end, and the searches would step through them one
// cluster at a time.
TEST(DRLostExfatBoundTest, SearchesOnATwoTebibyteDeviceTakeOneStepPerClusterSize)
{
    // 2^41 bytes, or 2^32 sectors of 512; the nodes sit in the last MiB, 16 sectors apart.
    constexpr uint64_t kDeviceBytes = 2ull << 40;
    CTestFolder folder;
    const std::string image = folder.File("disk.img");
    ASSERT_TRUE(MakeSparseFile(image, kDeviceBytes));
    tagLostVolumeBench bench = MakeLostVolumeBench(MakeImageFileDevice(image));
    const uint64_t last = kDeviceBytes - (1ull << 20);
    std::vector<CDRRefPtr<CFakeStructureNode>> kept = {CFakeStructureNode::Make("ExFDT", last),
                                                       CFakeStructureNode::Make("ExFDT", last + 8192),
                                                       CFakeStructureNode::Make("ExFDT", last + 16384)};
    CHeldNodeGroup group = GroupOf({kept[0].Get(), kept[1].Get(), kept[2].Get()});

    struct tagBoundCase {
        const char* why;
        TEST_FAT_PARA layout;
        int score;
    };
    // The given exFAT layout has its table at sector 2048 and its heap at 2^21. The second case
    // gives no exFAT volume at all.
    const tagBoundCase kCases[] = {
        {"the downward search below a given exFAT heap", GivenExfat(2048, 1ull << 21), 15},
        {"the general search beside a volume of another type", TEST_FAT_PARA(), 10},
    };
    // The clock covers both searches and the driver build. Stepping one 16-sector cluster at a
    // time across about 2^32 sectors would be about 2^28 steps, far beyond the 2-second limit.
    const auto began = std::chrono::steady_clock::now();
    for (const tagBoundCase& c : kCases) {
        SCOPED_TRACE(c.why);
        TEST_EXFAT_PARA candidate;
        candidate.startSector = 0;
        // The candidate spans the device's first 2^20 sectors, the same range as the raw volume
        // given below.
        candidate.sectorCount = 1ull << 20;
        EXPECT_EQ(Test33ExfatPara(group.Get(), kept[0].Get(), candidate, c.layout, 0), c.score);
        EXPECT_LE(candidate.firstDataSector, 1ull << 20) << "the heap lies within the given volume";
    }
    // The whole test beside a raw range of the device's first 2^20 sectors.
    CDRRefPtr<IDRFileSystem> raw = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemRawRange, bench.device.Get(), nullptr, 0, 1ull << 20, 0, nullptr, 0));
    CDRRefPtr<IDRFileSystemDrv> given =
        CDRRefPtr<IDRFileSystemDrv>::Adopt(CreateFileSystemDrvRaw(raw.Get(), bench.manager.Get(), bench.task.Get()));
    ASSERT_TRUE(given);
    CDRRefPtr<IDRFileSystemDrv> none = CDRRefPtr<IDRFileSystemDrv>::Adopt(TestFileSystemDrvExfat(
        group.Get(), given.Get(), bench.device.Get(), bench.manager.Get(), bench.task.Get(), 0x46));
    EXPECT_FALSE(none) << "no table was found: the heap's table would lie at sector 0";
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
}

}  // namespace
}  // namespace NORV
