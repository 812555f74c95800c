/*
 * Tests the exFAT file system over volumes built byte by byte and, when the tools are present,
 * over volumes made by the format tool and written through a FUSE mount. CHandVolume writes boot
 * fields, FAT, allocation bitmap and root entry sets into one buffer, and Image joins them.
 * OpenExfat opens the result over a memory device, ReadFolder parses entry sets with CDRExFatFdt
 * into records, and ReadAll streams those records back. Tests compare geometry, free-space answers
 * based on the bitmap and on the FAT, reads across chains, runs and damaged chains, and the
 * refusal of bad boot sectors.
 */
#include "FileSystem/CDRFileSystemExfat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DiskImageTools.h"
#include "ExfatEntries.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FileSystemCommon/CDRExFatFdt.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ImageFileDevice.h"
#include "MemoryDevice.h"
#include "PutBytes.h"

namespace NORV {
namespace {

namespace E = ExfatEntries;
using Bytes = std::vector<uint8_t>;
using Record = CDRRefPtr<IDRFileInfo>;

// Byte i of test file `seed`.
Bytes Content(size_t size, unsigned seed)
{
    // Byte i of seed s is i × 13 + s × 71 + i / 509 cut to 8 bits. Without the i / 509 term the
    // bytes would repeat every 256, so two sectors of one file would match and a sector read from
    // the wrong place could still pass.
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed * 71 + i / 509);
    return bytes;
}

// A small exFAT volume built byte by byte: 512-byte sectors, one sector a
// cluster, FAT at sector 8 (2 sectors), heap at sector 16, 100 clusters;
// the allocation bitmap in cluster 2, the up-case table in 3, the root
// folder in clusters 4 and 5 (its entry sets run across the boundary).
class CHandVolume {
public:
    static constexpr uint32_t kClusters = 100;
    static constexpr uint32_t kHeap = 16;
    static constexpr size_t kSector = 512;

    CHandVolume() : m_bytes((kHeap + kClusters) * kSector, 0)
    {
        // Boot fields: 0x48 volume length in sectors, 0x50 and 0x54 FAT offset and length, 0x58
        // heap offset, 0x5C cluster count, 0x60 root cluster; shifts 9 and 0 give 512-byte sectors
        // and one sector a cluster.
        PutLe64(m_bytes, 0x48, kHeap + kClusters);
        PutLe32(m_bytes, 0x50, 8);
        PutLe32(m_bytes, 0x54, 2);
        PutLe32(m_bytes, 0x58, kHeap);
        PutLe32(m_bytes, 0x5C, kClusters);
        PutLe32(m_bytes, 0x60, 4);
        m_bytes[0x6C] = 9;
        m_bytes[0x6D] = 0;
        // FAT entries 0 and 1 hold the reserved marks; a later test breaks entry 0 to make the FAT
        // invalid.
        PutLe32(m_bytes, Fat(0), 0xFFFFFFF8);
        PutLe32(m_bytes, Fat(1), 0xFFFFFFFF);
        // Clusters 2, 3 and 4-5 get chains and bitmap bits for the bitmap, the up-case table and
        // the root folder.
        Chain({2});
        Chain({3});
        Chain({4, 5});
        Bytes root;
        // Root entries are the label, the bitmap entry (cluster 2, (100 + 7) / 8 = 13 bytes) and
        // the up-case entry (cluster 3). The root stays apart from m_bytes until Image writes it,
        // so files added later can append their sets.
        E::Label(root, 0x83, "HANDVOL", 7);
        E::Table(root, 0x81, 2, (kClusters + 7) / 8);
        E::Table(root, 0x82, 3, 512);
        m_root = root;
    }

    // A file of `size` bytes in clusters (in order), with its set in the root.
    void AddFile(const std::string& name, const std::vector<uint32_t>& clusters, uint64_t size, bool noFatChain,
                 bool deleted, unsigned seed, uint64_t validLength)
    {
        // Each cluster takes the next 512 bytes of the content, and the last may be short or
        // empty; a deleted file keeps its data but not its bitmap bits. Without noFatChain the
        // clusters are chained; the set's flags are 3 (bit 1 marks no FAT chain) or 1, and
        // validLength may be less than size.
        const Bytes data = Content(size, seed);
        for (size_t i = 0; i < clusters.size(); ++i) {
            const size_t from = std::min(data.size(), i * kSector);
            Write(clusters[i], Bytes(data.begin() + from, data.begin() + std::min(data.size(), from + kSector)));
            if (!deleted) Use(clusters[i]);
        }
        if (!noFatChain) Chain(clusters);
        E::Set(m_root, deleted, 0x20, noFatChain ? 3 : 1, clusters.front(), validLength, size, name);
    }
    // A live folder of one run whose entries are `entries`.
    void AddFolder(const std::string& name, uint32_t first, const Bytes& entries)
    {
        // Rounds the entries up to whole clusters (1024 bytes gives 2) and gives the folder that
        // size as both valid and data length, with the no-chain flags, so it must be read as one
        // run.
        const uint32_t clusters = static_cast<uint32_t>((entries.size() + kSector - 1) / kSector);
        for (uint32_t i = 0; i < clusters; ++i) Use(first + i);
        Write(first, entries);
        E::Set(m_root, false, 0x10, 3, first, clusters * kSector, clusters * kSector, name);
    }
    void Write(uint32_t cluster, const Bytes& bytes)
    {
        std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + Cluster(cluster));
    }

    void Chain(const std::vector<uint32_t>& clusters)
    {
        for (size_t i = 0; i < clusters.size(); ++i) {
            // Each FAT entry points at the next cluster listed and the last gets the end mark
            // 0xFFFFFFFF; chaining also marks the clusters used.
            PutLe32(m_bytes, Fat(clusters[i]), i + 1 < clusters.size() ? clusters[i + 1] : 0xFFFFFFFF);
            Use(clusters[i]);
        }
    }
    void SetFatEntry(uint32_t cluster, uint32_t value) { PutLe32(m_bytes, Fat(cluster), value); }
    void Use(uint32_t cluster)
    {
        // The bitmap lives in cluster 2 and its bit 0 is cluster 2: cluster 10 sets bit 0 of byte
        // 1.
        m_bytes[Cluster(2) + (cluster - 2) / 8] |= static_cast<uint8_t>(1u << (cluster - 2) % 8);
    }
    bool Used(uint32_t cluster) const { return (m_bytes[Cluster(2) + (cluster - 2) / 8] >> ((cluster - 2) % 8)) & 1; }

    // The image with the root folder written into clusters 4 and 5.
    Bytes Image() const
    {
        // The root is padded to two sectors and copied over clusters 4 and 5, so a set begun in
        // cluster 4 runs on into 5.
        Bytes image = m_bytes;
        Bytes root = m_root;
        root.resize(2 * kSector, 0);
        std::copy(root.begin(), root.end(), image.begin() + Cluster(4));
        return image;
    }

    // Cluster 2 is the first of the heap: cluster 5 starts at (16 + 3) × 512 = 9728, which is
    // sector 19.
    static size_t Cluster(uint32_t cluster) { return (kHeap + cluster - 2) * kSector; }

private:
    // Four bytes an entry, counted from sector 8.
    static size_t Fat(uint32_t cluster) { return 8 * kSector + 4 * cluster; }

    Bytes m_bytes;
    Bytes m_root;
};

CDRRefPtr<CDRFileSystemExfat> OpenExfat(const Bytes& image)
{
    // The sector count is the image size over 512; the cast gives null if the created object is of
    // another type.
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(image, 512);
    IDRFileSystem* fs =
        CreateFileSystemExfat(kFileSystemExfat, device.Get(), nullptr, 0, image.size() / 512, 0, nullptr, 0);
    return CDRRefPtr<CDRFileSystemExfat>::Adopt(dynamic_cast<CDRFileSystemExfat*>(fs));
}

// Empty when there is no stream or the read fails, so a failed read and an empty file look the
// same.
Bytes ReadAll(IDRFileSystem& fs, IDRFileInfo& record)
{
    int selector = -1;
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fs.GetStream(&record, selector));
    if (!stream) return {};
    Bytes bytes(static_cast<size_t>(stream->GetSize()));
    if (stream->Read(0, bytes.data(), static_cast<unsigned>(bytes.size())) != 0) return {};
    return bytes;
}

std::string NameOf(IDRFileInfo& record)
{
    char name[600] = {};
    record.GetFileName(name, sizeof(name));
    return name;
}

// The records of a folder's entry sets, deleted ones included, by name.
std::map<std::string, Record> ReadFolder(IDRFileSystem& fs, IDRFileInfo& folder)
{
    const Bytes bytes = ReadAll(fs, folder);
    std::map<std::string, Record> found;
    CDRExFatFdt fdt(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false, false);
    // Walks 32-byte entries up to a zero type byte. GetExFatFDT returns how many entries a set
    // took, and a result of 0 or less steps one entry on. A later record with the same name
    // replaces an earlier one.
    for (size_t i = 0; i < bytes.size() / 32 && bytes[32 * i] != 0;) {
        Record record = Record::Adopt(CreateFileInfo(0));
        const int walked = fdt.GetExFatFDT(static_cast<int>(i), record.Get());
        if (walked <= 0) {
            ++i;
            continue;
        }
        found[NameOf(*record)] = record;
        i += static_cast<size_t>(walked);
    }
    return found;
}

Record RootRecord(IDRFileSystem& fs)
{
    Record root = Record::Adopt(CreateFileInfo(kDRFileTypeFolder));
    root->SetFilePosition(fs.GetRootCluser());
    root->SetFilePositionType(1);
    root->SetFileSize(1 << 20);  // the chain decides where it ends
    return root;
}

class CDRFileSystemExfatHandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Live clusters after setup are 2 to 5, 10 to 13, 20, 22, 24, 30, 31 and 45: 14 of 100.
        // The 45-character name needs three name entries.
        m_volume.AddFile("contiguous.bin", {10, 11, 12, 13}, 2000, true, false, 1, 2000);
        m_volume.AddFile("fragmented.bin", {20, 22, 24}, 1500, false, false, 2, 1500);
        m_volume.AddFile("short-valid.bin", {30, 31}, 1024, true, false, 3, 700);
        m_volume.AddFile("deleted.bin", {40, 41}, 1000, true, true, 4, 1000);
        m_volume.AddFile("a-name-long-enough-for-three-name-entries.txt", {45}, 300, true, false, 5, 300);
        m_fs = OpenExfat(m_volume.Image());
        ASSERT_TRUE(m_fs);
        ASSERT_FALSE(m_fs->IsFileSystemBad());
    }

    CHandVolume m_volume;
    CDRRefPtr<CDRFileSystemExfat> m_fs;
};

TEST_F(CDRFileSystemExfatHandTest, GeometryComesFromTheBootSector)
{
    CDRFileSystemExfat& fs = *m_fs;
    EXPECT_EQ(fs.GetFileSystemType(), kFileSystemExfat);
    EXPECT_EQ(fs.GetBytesPerSector(), 512);
    EXPECT_EQ(fs.GetSectorsPerCluser(), 1);
    EXPECT_EQ(fs.GetCountCluser(), 100u);
    // 116 sectors are the 16 before the heap plus 100 one-sector clusters.
    EXPECT_EQ(fs.GetCountSector(), 116u);
    EXPECT_EQ(fs.GetRootCluser(), 4u);
    EXPECT_EQ(fs.GetSectorOfFirstCluser(2), 16u);
    // Cluster 0 maps to the heap start like cluster 2, and GetCluserFromSector returns the index
    // from the heap start, not the cluster number: sector 19 is cluster 5, index 19 - 16 = 3.
    EXPECT_EQ(fs.GetSectorOfFirstCluser(0), 16u);
    EXPECT_EQ(fs.GetSectorOfFirstCluser(5), 19u);
    EXPECT_EQ(fs.GetCluserFromSector(19), 3u);
    EXPECT_EQ(fs.GetCluserFromSector(116), ~0ull) << "past the end sector";
    // The backup boot region begins 12 sectors into the volume.
    EXPECT_EQ(fs.GetBackupBootSector(), 12u);
    EXPECT_EQ(fs.GetVolumName(), "HANDVOL");
    EXPECT_TRUE(fs.IsFatValid());
}

TEST_F(CDRFileSystemExfatHandTest, SameVolumeOnlyWithTheSameTypeAndGeometry)
{
    CDRRefPtr<CDRFileSystemExfat> again = OpenExfat(m_volume.Image());
    Bytes moved = m_volume.Image();
    // Moving the root cluster is enough to make the two volumes compare unequal.
    PutLe32(moved, 0x60, 5);  // another root cluster
    CDRRefPtr<CDRFileSystemExfat> otherRoot = OpenExfat(moved);
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(m_volume.Image(), 512);
    CDRRefPtr<IDRFileSystem> raw =
        CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemRaw(0, device.Get(), nullptr, 0, 116, 0, nullptr, 0));
    ASSERT_TRUE(again && otherRoot && raw);
    EXPECT_TRUE(m_fs->CompareFileSystem(again.Get()));
    EXPECT_FALSE(m_fs->CompareFileSystem(otherRoot.Get())) << "another root cluster";
    EXPECT_FALSE(m_fs->CompareFileSystem(raw.Get())) << "another type at the same place";
    EXPECT_FALSE(m_fs->CompareFileSystem(nullptr));
}

TEST_F(CDRFileSystemExfatHandTest, PartitionInformationFromTheDeviceAndTheVolume)
{
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(m_volume.Image(), 512);
    IDRInformation& store = *device->GetDeviceInfo();
    // These device nodes supply the partition's disk number, volume id and sectors per track;
    // anything the device omits falls back, as drive type and heads show.
    store.AddNode(kDeviceInfoDiskNumber, 3LL);
    store.AddNode(kDeviceInfoIdentifier, std::string("GUID-TEXT"));
    store.AddNode(kDeviceInfoSectorsPerTrack, 32LL);
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemExfat(kFileSystemExfat, device.Get(), nullptr, 0, 116, 0, nullptr, 0));
    ASSERT_TRUE(fs);
    IDRInformation& own = *fs->GetPartitionInfo();
    auto integer = [&own](int id) {
        long long value = -1;
        own.ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
        return value;
    };
    auto text = [&own](int id) {
        int length = 0;
        const char* stored = own.ReadInfoByType(id, length);
        return stored ? std::string(stored, static_cast<size_t>(length)) : std::string();
    };
    EXPECT_EQ(integer(kPartitionInfoDiskNumber), 3);
    EXPECT_EQ(integer(kPartitionInfoDriveType), -1) << "the device names none";
    EXPECT_EQ(text(kPartitionInfoVolumeId), "GUID-TEXT");
    EXPECT_EQ(text(kPartitionInfoVolumeName), "HANDVOL");
    EXPECT_EQ(integer(kPartitionInfoBytesPerSector), 512);
    EXPECT_EQ(integer(kPartitionInfoHeads), 255) << "neither device nor boot sector names heads";
    EXPECT_EQ(integer(kPartitionInfoSectorsPerTrack), 32);
    EXPECT_EQ(integer(kPartitionInfoSizeBytes), 116 * 512);
    EXPECT_EQ(integer(kPartitionInfoCylinders), 0);
    EXPECT_EQ(integer(kPartitionInfoStartSector), 0);
    EXPECT_EQ(integer(kPartitionInfoBootSector), 0);
    EXPECT_EQ(integer(kPartitionInfoFileSystemType), kFileSystemExfat);
    // 14 of the 100 clusters are live, so 86 × 512 bytes are free; the clusters of deleted.bin
    // count as free.
    EXPECT_EQ(integer(kPartitionInfoFreeSpaceBytes), 86 * 512) << "the 86 clusters the bitmap leaves free";
}

TEST_F(CDRFileSystemExfatHandTest, StreamsReadEachFileBackExactly)
{
    Record root = RootRecord(*m_fs);
    std::map<std::string, Record> files = ReadFolder(*m_fs, *root);
    struct Case {
        const char* why;
        const char* name;
        size_t size;
        unsigned seed;
    };
    const Case kCases[] = {
        {"one run without FAT entries", "contiguous.bin", 2000, 1},
        {"a FAT chain with gaps", "fragmented.bin", 1500, 2},
        {"valid data shorter than the allocation: the stream ends at the valid length", "short-valid.bin", 700, 3},
        {"a deleted file laid over its free clusters", "deleted.bin", 1000, 4},
        {"a set whose entries cross into the root's second cluster", "a-name-long-enough-for-three-name-entries.txt",
         300, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(files.count(c.name));
        IDRFileInfo& record = *files[c.name];
        EXPECT_EQ(record.GetFileSize(), c.size);
        EXPECT_EQ(ReadAll(*m_fs, record), Content(c.size, c.seed));
    }
    EXPECT_EQ(files["deleted.bin"]->GetIsFileDeleted(), 1u);
    EXPECT_EQ(files["deleted.bin"]->GetIsOriginDeleted(), 1u);
}

TEST_F(CDRFileSystemExfatHandTest, AllocationComesFromTheBitmapNotTheFat)
{
    CDRFileSystemExfat& fs = *m_fs;
    // The contiguous file's FAT entries are 0: only the bitmap knows it is live.
    EXPECT_TRUE(fs.IsCluserFreeEx(10));
    EXPECT_FALSE(fs.IsCluserFree(10));
    EXPECT_TRUE(fs.IsCluserFree(40)) << "a deleted file's clusters";
    EXPECT_TRUE(fs.IsMapFromAllocationBitmap());
    // Cluster numbers run from 2 to 101; each one is checked against the volume's own bitmap.
    for (uint32_t c = 2; c < 102; ++c) EXPECT_EQ(fs.IsCluserFree(c), !m_volume.Used(c)) << "cluster " << c;
    EXPECT_FALSE(fs.IsCluserFree(0));
    EXPECT_FALSE(fs.IsCluserFree(102)) << "past the volume";
    // GetNextCluserFree looks past the cluster it is given: after 9, clusters 10 to 13 are live,
    // so the answer is 14.
    EXPECT_EQ(fs.GetNextCluserFree(9), 14u);
    EXPECT_EQ(fs.GetNextCluserFree(101), ~0ull);
    // GetNextCluserFreeEx takes an inclusive range from its first argument, as the answer 46 for
    // 46 shows.
    EXPECT_EQ(fs.GetNextCluserFreeEx(0, 200), 6u) << "clusters 0 and 1 are none, 2 to 5 hold folders";
    EXPECT_EQ(fs.GetNextCluserFreeEx(0, 5), ~0ull);
    EXPECT_EQ(fs.GetNextCluserFreeEx(10, 13), ~0ull) << "the contiguous file";
    EXPECT_EQ(fs.GetNextCluserFreeEx(10, 14), 14u) << "the end is inclusive";
    EXPECT_EQ(fs.GetNextCluserFreeEx(46, 1000), 46u);
    EXPECT_EQ(fs.GetNextCluserFreeEx(102, 1000), ~0ull) << "past the volume";
}

TEST_F(CDRFileSystemExfatHandTest, FreeSpaceQueriesFollowTheBitmap)
{
    CDRFileSystemExfat& fs = *m_fs;
    const unsigned long long heap = 16 * 512;
    auto offsetOf = [&](uint32_t c) { return heap + (c - 2) * 512ull; };
    unsigned long long sectors[16] = {};
    // Clusters 9 to 14: 9 is free, 10 to 13 hold the contiguous file, 14 is free.
    EXPECT_EQ(fs.GetFreeClusers(offsetOf(9), offsetOf(15), sectors, 16), 2);
    EXPECT_EQ(sectors[0], 23u);
    EXPECT_EQ(sectors[1], 28u);
    EXPECT_EQ(fs.GetFreeClusers(offsetOf(9), offsetOf(15), sectors, 4), 6) << "more clusters than room";
    // 1000 bytes from cluster 9 skip the live clusters 10 to 13.
    EXPECT_EQ(fs.GetOffsetEnd(offsetOf(9), 1000, 1), static_cast<long long>(offsetOf(14) + 488));
    EXPECT_EQ(fs.GetOffsetEnd(offsetOf(9), 1000, 0), static_cast<long long>(offsetOf(9) + 1000));
    EXPECT_EQ(fs.GetOffsetEnd(offsetOf(9), 0, 1), static_cast<long long>(offsetOf(9)));
    // Mode 1 counts only free clusters: 9 and 14, so 2 × 512.
    EXPECT_EQ(fs.GetDistance(offsetOf(9), offsetOf(15), 1), 1024);
    EXPECT_EQ(fs.GetDistance(offsetOf(9) + 10, offsetOf(9) + 100, 1), 90) << "one cluster";

    unsigned long long free = 0;
    for (uint32_t c = 2; c < 102; ++c) free += m_volume.Used(c) ? 0 : 1;
    // Over the whole heap the distance equals every free cluster in the volume's bitmap, and
    // GetFreeClustersEx returns their count.
    EXPECT_EQ(fs.GetDistance(offsetOf(2), offsetOf(102), 1), static_cast<long long>(free * 512));
    std::vector<unsigned long long> list;
    EXPECT_EQ(fs.GetFreeClustersEx(offsetOf(2), offsetOf(102), list), static_cast<long long>(free));
}

TEST_F(CDRFileSystemExfatHandTest, FatWalksCountWhatTheFatLeavesFree)
{
    // By the FAT alone the contiguous file (clusters 10 to 13, no chain) and
    // the deleted one are free; the chains 2, 3, 4-5 and 20, 22, 24 are not.
    CDRFileSystemExfat& fs = *m_fs;
    const unsigned long long heap = 16 * 512;
    auto offsetOf = [&](uint32_t c) { return heap + (c - 2) * 512ull; };
    // By the FAT, cluster 10 is free as well: 512 bytes in 9 and 488 in 10.
    EXPECT_EQ(fs.GetOffsetEndEx(offsetOf(9), 1000), static_cast<long long>(offsetOf(10) + 488));
    // 19 is free, 20 is chained and 21 is free: 512 bytes in 19 and 488 in 21.
    EXPECT_EQ(fs.GetOffsetEndEx(offsetOf(19), 1000), static_cast<long long>(offsetOf(21) + 488));
    // Only the chains 2, 3, 4, 5, 20, 22 and 24 are used by the FAT, which leaves 93 free
    // clusters; 93 × 512 bytes end exactly at the end of cluster 101.
    EXPECT_EQ(fs.GetOffsetEndEx(offsetOf(2), 93 * 512), static_cast<long long>(offsetOf(101) + 512));
    EXPECT_EQ(fs.GetOffsetEndEx(offsetOf(2), 93 * 512 + 1), -1) << "more than the free space";
    // Clusters 19, 21 and 23 are free by the FAT, while 20, 22 and 24 are chained.
    EXPECT_EQ(fs.GetDistanceEx(offsetOf(19), offsetOf(25)), 3 * 512);
    EXPECT_EQ(fs.GetDistanceEx(offsetOf(19), offsetOf(23) + 100), 2 * 512 + 100) << "of the last cluster, a part";
    EXPECT_EQ(fs.GetDistanceEx(offsetOf(2), offsetOf(102)), 93 * 512);
}

TEST_F(CDRFileSystemExfatHandTest, FreeClusterWindowsHoldOnlyFreeClusters)
{
    const unsigned long long heap = 16 * 512;
    // From cluster 9 (heap + 7 × 512), 1024 bytes in mode 1 take two free clusters and skip live
    // clusters 10 to 13; the buffer holds them back to back.
    CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(m_fs->GetShareMemory(heap + 7 * 512, 1024, 1));
    ASSERT_TRUE(window);
    unsigned long long* clusters = nullptr;
    ASSERT_EQ(window->GetClusers(clusters), 2);
    EXPECT_EQ(clusters[0], 23u) << "cluster 9";
    EXPECT_EQ(clusters[1], 28u) << "cluster 14, after the live file";
    void* buffer = nullptr;
    window->GetBuffer(buffer);
    const Bytes image = m_volume.Image();
    EXPECT_TRUE(std::equal(image.begin() + 23 * 512, image.begin() + 24 * 512, static_cast<uint8_t*>(buffer)));
    EXPECT_TRUE(std::equal(image.begin() + 28 * 512, image.begin() + 29 * 512, static_cast<uint8_t*>(buffer) + 512));

    std::vector<unsigned long long> list = {100, 101, 200};
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    // With one sector a cluster, sectors 100 and 101 join into one run of 2 and 200 is its own
    // run; the input is emptied.
    EXPECT_EQ(m_fs->Clusers2ContinueSectors(list, runs), 2);
    EXPECT_EQ(runs[0].startSector, 100u);
    EXPECT_EQ(runs[0].sectorCount, 2u);
    EXPECT_EQ(runs[1].startSector, 200u);
    EXPECT_TRUE(list.empty());
}

TEST_F(CDRFileSystemExfatHandTest, WindowWithMapMarksLiveClusters)
{
    const unsigned long long heap = 16 * 512;
    // IsFreeCluser takes any device byte inside a cluster, as the +7 in cluster 11 shows.
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(m_fs->GetShareMemory(heap + 7 * 512 + 100, 3 * 512, 3));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->IsFreeCluser(static_cast<long long>(heap + 7 * 512))) << "cluster 9";
    EXPECT_FALSE(window->IsFreeCluser(static_cast<long long>(heap + 8 * 512))) << "cluster 10, contiguous file";
    EXPECT_FALSE(window->IsFreeCluser(static_cast<long long>(heap + 9 * 512 + 7))) << "cluster 11";
}

TEST_F(CDRFileSystemExfatHandTest, CarvedRecordAtAByteOffsetCoversWholeSectors)
{
    Record carved = Record::Adopt(CreateFileInfo(kDRFileTypeCarved));
    carved->SetFilePositionType(2);
    carved->SetFilePosition(1000);
    carved->SetFileSize(600);
    const Bytes image = m_volume.Image();
    // The stream starts at byte 512, the start of the sector that holds byte 1000, and ends at
    // 1000 + 600 = 1600: 1088 bytes.
    EXPECT_EQ(ReadAll(*m_fs, *carved), Bytes(image.begin() + 512, image.begin() + 512 + 1088));
}

struct ChainCase {
    const char* why;
    std::vector<std::pair<uint32_t, uint32_t>> fat;  // cluster, entry
    size_t expectedBytes;
};

TEST(CDRFileSystemExfatChainTest, DamagedChainsEnd)
{
    // The file claims 5000 bytes from cluster 50 and each case overwrites its chain. A loop stops
    // after the two clusters it visits (1024 bytes); a link past the volume, into cluster 1 or to
    // the end mark keeps only cluster 50 (512 bytes).
    const ChainCase kCases[] = {
        {"a chain that loops back", {{50, 51}, {51, 50}}, 1024},
        {"a chain that leaves the volume", {{50, 5000}}, 512},
        {"a chain into the reserved clusters", {{50, 1}}, 512},
        {"a chain that ends early", {{50, 0xFFFFFFFF}}, 512},
    };
    for (const ChainCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CHandVolume volume;
        volume.AddFile("broken.bin", {50}, 5000, false, false, 9, 5000);
        for (const auto& entry : c.fat) volume.SetFatEntry(entry.first, entry.second);
        CDRRefPtr<CDRFileSystemExfat> fs = OpenExfat(volume.Image());
        ASSERT_TRUE(fs);
        Record root = RootRecord(*fs);
        std::map<std::string, Record> files = ReadFolder(*fs, *root);
        ASSERT_TRUE(files.count("broken.bin"));
        EXPECT_EQ(ReadAll(*fs, *files["broken.bin"]).size(), c.expectedBytes);
    }
}

TEST(CDRFileSystemExfatChainTest, FolderAndFileWithoutFatChainAreReadAsOneExtent)
{
    // A folder of two clusters (60, 61) holding a file of three (70 to 72),
    // both marked as having no FAT chain. Their FAT entries are not read:
    // the format leaves them as they were, here zero or an earlier file's chain.
    struct Case {
        const char* why;
        std::vector<std::pair<uint32_t, uint32_t>> fat;  // cluster, entry
    };
    // In the stale case, following the FAT would end the folder at cluster 60 and send inner.txt
    // from 70 to 90.
    const Case kCases[] = {
        {"no FAT entries", {}},
        {"stale entries of earlier chains", {{60, 0xFFFFFFFF}, {70, 90}, {90, 0xFFFFFFFF}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CHandVolume volume;
        Bytes entries;
        // The set of inner.txt opens cluster 60 and the padding fills that cluster, so the set of
        // second cluster.txt lands in 61 and appears only if the folder is read as both clusters.
        E::Set(entries, false, 0x20, 3, 70, 1300, 1300, "inner.txt");
        while (entries.size() < 512) E::Bare(entries, 0x05);  // unused entries, not the folder's end
        E::Set(entries, false, 0x20, 3, 80, 10, 10, "second cluster.txt");
        entries.resize(1024, 0);
        volume.AddFolder("sub", 60, entries);
        const Bytes inner = Content(1300, 6);
        for (uint32_t k = 0; k < 3; ++k) {
            // 1300 bytes fill 512, 512 and 276 bytes of clusters 70 to 72.
            volume.Write(70 + k, Bytes(inner.begin() + 512 * k, inner.begin() + std::min<size_t>(1300, 512 * (k + 1))));
            volume.Use(70 + k);
        }
        for (const auto& entry : c.fat) volume.SetFatEntry(entry.first, entry.second);
        CDRRefPtr<CDRFileSystemExfat> fs = OpenExfat(volume.Image());
        ASSERT_TRUE(fs);
        Record root = RootRecord(*fs);
        std::map<std::string, Record> top = ReadFolder(*fs, *root);
        ASSERT_TRUE(top.count("sub"));
        EXPECT_EQ(top["sub"]->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFolder));
        EXPECT_EQ(ReadAll(*fs, *top["sub"]).size(), 1024u);
        std::map<std::string, Record> inside = ReadFolder(*fs, *top["sub"]);
        EXPECT_TRUE(inside.count("second cluster.txt"));
        ASSERT_TRUE(inside.count("inner.txt"));
        EXPECT_EQ(ReadAll(*fs, *inside["inner.txt"]), inner);
    }
}

TEST(CDRFileSystemExfatChainTest, ABrokenFatSignatureReadsAsEmpty)
{
    CHandVolume volume;
    volume.AddFile("fragmented.bin", {20, 22, 24}, 1500, false, false, 2, 1500);
    // Changing the reserved mark in entry 0 invalidates the FAT, and GetNextCluser then answers 0.
    volume.SetFatEntry(0, 0xFFFFFFF0);
    CDRRefPtr<CDRFileSystemExfat> fs = OpenExfat(volume.Image());
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->GetNextCluser(20), 0u);
    EXPECT_FALSE(fs->IsFatValid());
    // The bitmap still tells which clusters are live.
    EXPECT_FALSE(fs->IsCluserFree(20));
    EXPECT_TRUE(fs->IsCluserFree(21));
}

TEST(CDRFileSystemExfatChainTest, ADamagedBootSectorMarksTheVolumeBad)
{
    struct Case {
        const char* why;
        uint8_t sectorShift;
    };
    // Sector shifts outside 9 to 12 (512 bytes to 4 KiB) are refused; a bad volume keeps 512-byte
    // sectors, has no clusters and reads an empty root.
    const Case kCases[] = {
        {"256-byte sectors", 8},
        {"8 KiB sectors: past the format's 4 KiB", 13},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CHandVolume volume;
        Bytes image = volume.Image();
        image[0x6C] = c.sectorShift;
        CDRRefPtr<CDRFileSystemExfat> fs = OpenExfat(image);
        ASSERT_TRUE(fs);
        EXPECT_TRUE(fs->IsFileSystemBad());
        EXPECT_EQ(fs->GetBytesPerSector(), 512);
        EXPECT_EQ(fs->GetCountCluser(), 0u);
        Record root = RootRecord(*fs);
        EXPECT_TRUE(ReadAll(*fs, *root).empty());
    }
}

TEST(CDRFileSystemExfatChainTest, ABitmapLargerThanTheDeviceCostsNoMoreThanTheDeviceHolds)
{
    // A damaged boot sector and volume record claim 16M clusters (a 2 MiB
    // bitmap; the FAT far past the end, so the bitmap is one run) on a device
    // of 256 KiB: the bitmap is read a piece at a time and the read stops
    // where the device does, without a buffer of the claimed size first.
    constexpr uint32_t kClaimed = 1u << 24;
    constexpr uint64_t kVolumeSectors = CHandVolume::kHeap + kClaimed;
    CHandVolume volume;
    Bytes image = volume.Image();
    // The volume is 16 + 2^24 sectors; the FAT starts 2^23 sectors in, far past the 256 KiB
    // device, and is (2^24 + 2) / 128 + 1 sectors long at 128 four-byte entries a sector.
    PutLe64(image, 0x48, kVolumeSectors);
    PutLe32(image, 0x50, kClaimed / 2);
    PutLe32(image, 0x54, (kClaimed + 2) / 128 + 1);
    PutLe32(image, 0x5C, kClaimed);
    // The bitmap entry is the root's second entry, after the label; its data length at offset 24
    // becomes 2^24 / 8 = 2 MiB.
    PutLe64(image, CHandVolume::Cluster(4) + 32 + 24, kClaimed / 8);
    image.resize(256 * 1024, 0);
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(image);
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(handle, image.size());
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemExfat(kFileSystemExfat, device.Get(), nullptr, 0, kVolumeSectors, 0, nullptr, 0));
    ASSERT_TRUE(fs);
    ASSERT_FALSE(fs->IsFileSystemBad());
    // The bit for cluster 3 lies in the bitmap's first byte, inside the device, and was set by the
    // constructor's chain.
    EXPECT_FALSE(fs->IsCluserFree(3)) << "the bitmap's bytes on the device";
    EXPECT_TRUE(fs->IsCluserFree(20));
    EXPECT_TRUE(fs->IsCluserFree(kClaimed)) << "past the device";
    EXPECT_TRUE(dynamic_cast<CDRFileSystemExfat&>(*fs).IsMapFromAllocationBitmap());
    // Reads that start inside the device must ask for no more than the device holds.
    for (const auto& read : handle->Reads()) {
        if (static_cast<uint64_t>(read.first) < image.size()) {
            EXPECT_LE(read.second, image.size()) << read.first;
        }
    }
}

TEST(CDRFileSystemExfatChainTest, BootSectorPlacesClusters)
{
    // Volume at sector 2048, heap 2048 sectors in, 8 sectors a cluster.
    Bytes boot(512, 0);
    // 131072 sectors in the volume, FAT at sector 128, heap 2048 sectors in, 16000 clusters, root
    // at cluster 5, 2^9-byte sectors and 2^3 sectors a cluster.
    PutLe64(boot, 0x48, 131072);
    PutLe32(boot, 0x50, 128);
    PutLe32(boot, 0x54, 128);
    PutLe32(boot, 0x58, 2048);
    PutLe32(boot, 0x5C, 16000);
    PutLe32(boot, 0x60, 5);
    boot[0x6C] = 9;
    boot[0x6D] = 3;
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(Bytes(512 * 4096, 0), 512);
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystem(kFileSystemExfatRange, device.Get(), nullptr, 2048, 133120, 2048, boot.data(), 512));
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->GetFileSystemType(), kFileSystemExfat);
    // Cluster 2 starts at 2048 + 2048 = 4096 and cluster 5 at 4096 + 3 × 8 = 4120, which
    // GetCluserFromSector reports as heap index 3.
    EXPECT_EQ(fs->GetSectorOfFirstCluser(2), 4096u);
    EXPECT_EQ(fs->GetSectorOfFirstCluser(0), 4096u);
    EXPECT_EQ(fs->GetSectorOfFirstCluser(5), 4120u);
    EXPECT_EQ(fs->GetCluserFromSector(4120), 3u);
    EXPECT_EQ(fs->GetOriginBootSector(), 2036u);
    // The backup boot sector lies 12 sectors past the volume start: 2048 + 12 = 2060.
    EXPECT_EQ(fs->GetBackupBootSector(), 2060u);
    Bytes back(512, 0);
    fs->GetBpb(back.data(), 512);
    // GetBpb hands back the boot sector bytes that were given to create.
    EXPECT_EQ(back, boot);
    int selector = 0;
    Record record = Record::Adopt(CreateFileInfo(kDRFileTypeFile));
    EXPECT_EQ(fs->GetStream(record.Get(), selector), nullptr) << "selector 0";
    EXPECT_EQ(CreateFileSystemExfat(kFileSystemExfat, nullptr, nullptr, 0, 1, 0, nullptr, 0), nullptr);
    CDRRefPtr<IDRFileSystemMgr> registry = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    ASSERT_TRUE(registry);
    // Both type ids resolve to the same create function.
    EXPECT_EQ(registry->GetFileSystemCreateFunc(kFileSystemExfat), &CreateFileSystemExfat);
    EXPECT_EQ(registry->GetFileSystemCreateFunc(kFileSystemExfatRange), &CreateFileSystemExfat);
}

// ---- Volumes made by the format's own tools ----

// An exFAT image of `sizeBytes` with 4 KiB clusters; empty path when the
// tool is missing.
std::string MakeImage(const CTestFolder& folder, uint64_t sizeBytes)
{
    const std::string path = folder.File("volume.img");
    // Formats a sparse file with 4096-byte clusters and the label TOOLVOL; an empty path means
    // either step failed.
    if (!MakeSparseFile(path, sizeBytes) || !RunTool({"mkfs.exfat", "-c", "4096", "-L", "TOOLVOL", path})) return "";
    return path;
}

constexpr uint64_t kToolImageBytes = 8 << 20;

// The volume read through the real file handle, as a scan reads an image.
CDRRefPtr<CDRFileSystemExfat> OpenExfatImage(const std::string& path)
{
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(path, 512);
    if (!device) return nullptr;
    IDRFileSystem* fs =
        CreateFileSystemExfat(kFileSystemExfat, device.Get(), nullptr, 0, kToolImageBytes / 512, 0, nullptr, 0);
    return CDRRefPtr<CDRFileSystemExfat>::Adopt(dynamic_cast<CDRFileSystemExfat*>(fs));
}

// The on-disk allocation bitmap, found and read without the file system.
Bytes OnDiskBitmap(const Bytes& image, uint64_t& heapByte, uint32_t& clusterCount)
{
    const ByteSpan all(image);
    // Reads the geometry straight from the boot sector: sector bytes are 2 to the power of byte
    // 0x6C, cluster bytes are that shifted by byte 0x6D, and the heap is a byte offset.
    const uint64_t bps = 1ull << image[0x6C];
    const uint64_t cb = bps << image[0x6D];
    heapByte = ReadLe32(all, 0x58) * bps;
    clusterCount = ReadLe32(all, 0x5C);
    const uint64_t root = heapByte + (ReadLe32(all, 0x60) - 2) * cb;
    // Looks for the bitmap entry, type 0x81, only in the root's first cluster. Its first cluster
    // is at offset 20, and one bit a cluster gives (count + 7) / 8 bytes; the result is empty when
    // no entry is found.
    for (uint64_t at = root; at < root + cb; at += 32) {
        if (image[at] != 0x81) continue;
        const uint64_t first = heapByte + (ReadLe32(all, at + 20) - 2) * cb;
        return Bytes(image.begin() + first, image.begin() + first + (clusterCount + 7) / 8);
    }
    return {};
}

void ExpectFreeSpaceIsTheBitmap(CDRFileSystemExfat& fs, const Bytes& image)
{
    uint64_t heapByte = 0;
    uint32_t count = 0;
    const Bytes bitmap = OnDiskBitmap(image, heapByte, count);
    ASSERT_FALSE(bitmap.empty());
    uint64_t free = 0;
    // Bit i of the on-disk bitmap is cluster i + 2; afterwards the distance over the whole heap
    // and GetFreeSpaceSize must both equal the free clusters times the cluster bytes.
    for (uint32_t i = 0; i < count; ++i) {
        const bool used = (bitmap[i / 8] >> (i % 8)) & 1;
        free += used ? 0 : 1;
        ASSERT_EQ(fs.IsCluserFree(i + 2), !used) << "cluster " << i + 2;
    }
    const uint64_t cb = static_cast<uint64_t>(fs.GetSectorsPerCluser()) * fs.GetBytesPerSector();
    EXPECT_EQ(fs.GetDistance(heapByte, heapByte + count * cb, 1), static_cast<long long>(free * cb));
    EXPECT_EQ(fs.GetFreeSpaceSize(), free * cb);
}

TEST(CDRFileSystemExfatToolTest, FreshVolumeFreeSpaceIsItsBitmap)
{
    CTestFolder folder;
    const std::string path = MakeImage(folder, kToolImageBytes);
    if (path.empty()) GTEST_SKIP() << "mkfs.exfat is not installed";
    const Bytes image = ReadFileBytes(path, 0, kToolImageBytes);
    CDRRefPtr<CDRFileSystemExfat> fs = OpenExfatImage(path);
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->GetVolumName(), "TOOLVOL");
    EXPECT_EQ(fs->GetBytesPerSector(), 512);
    EXPECT_EQ(fs->GetSectorsPerCluser(), 8);
    ExpectFreeSpaceIsTheBitmap(*fs, image);
    // InitBuffer(0) must succeed and leave every answer unchanged.
    EXPECT_EQ(fs->InitBuffer(0), 0);
    ExpectFreeSpaceIsTheBitmap(*fs, image);
}

// Files written by the FUSE driver: it writes a file whose clusters are
// adjacent without FAT entries, and one written in turns with another as
// a FAT chain.
TEST(CDRFileSystemExfatToolTest, FilesWrittenByTheDriverReadBackExactly)
{
    CTestFolder folder;
    const std::string path = MakeImage(folder, kToolImageBytes);
    if (path.empty()) GTEST_SKIP() << "mkfs.exfat is not installed";
    const std::map<std::string, Bytes> written = {
        {"contiguous.bin", Content(20000, 1)},
        {"fragmented.bin", Content(6 * 4096, 2)},
        {"other.bin", Content(6 * 4096, 3)},
        {"sub/inner.txt", Content(5000, 4)},
    };
    const Bytes gone = Content(9000, 5);
    {
        // Writes go through the mount, and the image is read back only after Unmount returns.
        CFuseExfatMount mount(path);
        if (mount.Path().empty()) GTEST_SKIP() << "no FUSE exFAT mount here";
        const std::string at = mount.Path() + "/";
        std::ofstream(at + "contiguous.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(written.at("contiguous.bin").data()), 20000);
        // Appending 4 KiB to each file in turn interleaves their clusters, so fragmented.bin needs
        // a FAT chain.
        for (size_t part = 0; part < 6; ++part) {
            for (const char* name : {"fragmented.bin", "other.bin"}) {
                std::ofstream(at + name, std::ios::binary | std::ios::app)
                    .write(reinterpret_cast<const char*>(written.at(name).data() + part * 4096), 4096);
            }
        }
        ASSERT_TRUE(RunTool({"mkdir", at + "sub"}));
        std::ofstream(at + "sub/inner.txt", std::ios::binary)
            .write(reinterpret_cast<const char*>(written.at("sub/inner.txt").data()), 5000);
        std::ofstream(at + "gone.bin", std::ios::binary).write(reinterpret_cast<const char*>(gone.data()), 9000);
        // Removing gone.bin leaves its set as a deleted one, which the scan must still find with
        // its size and data.
        ASSERT_EQ(std::remove((at + "gone.bin").c_str()), 0);
        ASSERT_TRUE(mount.Unmount());
    }
    const Bytes image = ReadFileBytes(path, 0, kToolImageBytes);
    CDRRefPtr<CDRFileSystemExfat> fs = OpenExfatImage(path);
    ASSERT_TRUE(fs);
    Record root = RootRecord(*fs);
    std::map<std::string, Record> files = ReadFolder(*fs, *root);
    ASSERT_TRUE(files.count("sub"));
    // Entries inside sub are keyed with a sub/ prefix to match the written map.
    for (const auto& inner : ReadFolder(*fs, *files["sub"])) files["sub/" + inner.first] = inner.second;
    ASSERT_TRUE(files.count("contiguous.bin") && files.count("fragmented.bin"));
    EXPECT_NE(files["contiguous.bin"]->GetFileAttr() & 2, 0u) << "written as one run";
    EXPECT_EQ(files["fragmented.bin"]->GetFileAttr() & 2, 0u) << "written as a chain";
    for (const auto& file : written) {
        SCOPED_TRACE(file.first);
        ASSERT_TRUE(files.count(file.first));
        EXPECT_EQ(ReadAll(*fs, *files[file.first]), file.second);
    }
    ASSERT_TRUE(files.count("gone.bin"));
    IDRFileInfo& deleted = *files["gone.bin"];
    EXPECT_EQ(deleted.GetIsFileDeleted(), 1u);
    EXPECT_EQ(deleted.GetFileSize(), 9000u);
    EXPECT_EQ(ReadAll(*fs, deleted), gone) << "nothing was written over it";
    // The free-space check runs on the image as the driver left it, with the deleted file's
    // clusters included.
    ExpectFreeSpaceIsTheBitmap(*fs, image);
}

}  // namespace
}  // namespace NORV
