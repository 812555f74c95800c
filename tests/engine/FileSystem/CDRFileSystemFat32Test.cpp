/*
 * Tests the FAT32 volume reader against small volumes built in memory. CVolumeBytes builds a boot
 * sector and allocation table into a byte vector. OpenVolume wraps those bytes in a memory device
 * and creates the file system from them. The tests then check the reader's geometry, table
 * entries, chain walks, free-cluster bitmap and streams against offsets worked out from the
 * constants below. Each test builds its own volume, but the file rater set through SetFileRater is
 * static, so a test that sets it clears it before it ends.
 */
#include "FileSystem/CDRFileSystemFat32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/CDRFileSystemMgr.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "MemoryDevice.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// A small FAT32 volume at sector 0: 512-byte sectors, 4 KiB clusters, 32
// reserved sectors, two one-sector FATs (128 entries), 100 clusters.
constexpr unsigned int kSector = 512;
// With 512-byte sectors this gives 4096-byte clusters.
constexpr unsigned int kClusterSectors = 8;
constexpr unsigned long long kClusterBytes = kSector * kClusterSectors;
constexpr unsigned long long kFatSector = 32;
// The data area follows the 32 reserved sectors and the two one-sector tables: 32 + 1 + 1 = 34.
constexpr unsigned long long kDataSector = 34;
constexpr unsigned long long kClusters = 100;
// 34 + 100 * 8 = 834 sectors, which is every byte of the device.
constexpr unsigned long long kTotalSectors = kDataSector + kClusters * kClusterSectors;
// The FAT32 end-of-chain mark: the low 28 bits are all set.
constexpr uint32_t kEnd = 0x0FFFFFFF;

// Cluster 2 is the first data cluster. For example, cluster 5 starts at sector 34 + 3 * 8 = 58,
// which is byte 29696.
unsigned long long SectorOf(unsigned long long cluster) { return kDataSector + (cluster - 2) * kClusterSectors; }

unsigned long long OffsetOf(unsigned long long cluster) { return SectorOf(cluster) * kSector; }

class CVolumeBytes {
public:
    // The writes below follow the standard FAT32 boot sector layout: bytes per sector at 11,
    // sectors per cluster at 13, reserved sectors at 14, table count at 16, media byte at 21,
    // sectors per track and heads at 24 and 26, 32-bit total sectors at 32, table size at 36, root
    // cluster at 44, backup boot sector at 50, serial at 67 and label at 71.
    CVolumeBytes() : m_bytes(kTotalSectors * kSector, 0)
    {
        PutLe16(m_bytes, 11, kSector);
        m_bytes[13] = kClusterSectors;
        PutLe16(m_bytes, 14, kFatSector);
        m_bytes[16] = 2;
        m_bytes[21] = 0xF8;
        PutLe16(m_bytes, 24, 63);
        PutLe16(m_bytes, 26, 255);
        PutLe32(m_bytes, 32, kTotalSectors);
        PutLe32(m_bytes, 36, 1);
        PutLe32(m_bytes, 44, 2);
        PutLe16(m_bytes, 50, 6);
        PutLe32(m_bytes, 67, 0xCAFE0001);
        // The label field is 11 bytes padded with spaces, and no terminator is copied.
        std::memcpy(&m_bytes[71], "TESTVOL    ", 11);
        // Every data byte tells where it is, so a stream read from the wrong place shows.
        for (size_t i = kDataSector * kSector; i < m_bytes.size(); ++i) m_bytes[i] = static_cast<uint8_t>(i / 7 + i);
        // Entries 0 and 1 are reserved. The low byte of entry 0 repeats the media byte 0xF8.
        SetEntry(0, 0x0FFFFFF8);
        SetEntry(1, kEnd);
        // Without this mark the root folder's cluster would read as free, and the free-space
        // counts in the tests would be one cluster higher.
        SetEntry(2, kEnd);  // the root folder
    }

    void SetEntry(unsigned long long cluster, uint32_t value)
    {
        // Each entry is 4 little-endian bytes in the first table. For example, cluster 5 sits at
        // byte 32 * 512 + 20 = 16404. The second table is never written, so it stays zero. One
        // 512-byte sector holds entries 0 to 127, so the entries of clusters 102 to 127 exist but
        // stay zero.
        PutLe32(m_bytes, kFatSector * kSector + 4 * cluster, value);
    }
    // Clusters `from` to `to` each a one-cluster file.
    void Allocate(unsigned long long from, unsigned long long to)
    {
        // The range is inclusive: Allocate(3, 9) marks seven clusters.
        for (unsigned long long c = from; c <= to; ++c) SetEntry(c, kEnd);
    }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

struct tagVolume {
    // The handle is kept so tests can make reads fail at chosen device offsets after the volume is
    // open.
    CDRRefPtr<CMemoryFileHandle> handle;
    CDRRefPtr<IDRDevice> device;
    CDRRefPtr<CDRFileSystemFat32> fs;
};

// `sectors` is the volume's length when it is not the device's.
tagVolume OpenVolume(CVolumeBytes& bytes, unsigned long long start = 0, unsigned long long boot = 0,
                     const void* image = nullptr, int imageLength = 0, unsigned long long sectors = 0)
{
    // The returned struct holds references to the handle, device and file system together, so all
    // three outlive the test's use of the file system.
    tagVolume volume;
    const unsigned long long size = bytes.Bytes().size();
    volume.handle = CMemoryFileHandle::Make(bytes.Bytes(), kSector);
    volume.device = MakeMemoryDevice(volume.handle, size, kSector);
    // start and end are in sectors. When no length is given, the whole device from start is the
    // volume: 834 sectors for a plain CVolumeBytes.
    const unsigned long long end = start + (sectors ? sectors : size / kSector);
    // The factory takes a non-const image pointer, hence the const_cast. With no image, or an
    // image that is too short, the boot sector is read from the device.
    IDRFileSystem* made = CreateFileSystemFat32(kFileSystemFat32, volume.device.Get(), nullptr, start, end, boot,
                                                const_cast<void*>(image), imageLength);
    // The factory's pointer is adopted rather than shared. If the factory returns some other file
    // system type, the dynamic_cast yields null and fs is empty, which the ASSERT_TRUE checks
    // catch.
    volume.fs = CDRRefPtr<CDRFileSystemFat32>::Adopt(dynamic_cast<CDRFileSystemFat32*>(made));
    return volume;
}

// Stores the first cluster as the record's position. The other fields select how GetStream finds
// the file's clusters.
CDRRefPtr<IDRFileInfo> FileRecord(unsigned long long cluster, unsigned long long size, bool originDeleted = false)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    record->SetFilePositionType(1);
    record->SetFilePosition(cluster);
    record->SetFileSize(size);
    record->SetIsOriginDeleted(originDeleted ? 1 : 0);
    record->SetFileName("photo.jpg", 9);
    return record;
}

std::vector<uint8_t> ReadAll(IDRFileStream& stream, size_t size)
{
    std::vector<uint8_t> bytes(size);
    // A Read that returns anything other than 0 fails the test, but the buffer is still returned,
    // possibly only partly filled.
    EXPECT_EQ(stream.Read(0, bytes.data(), static_cast<unsigned int>(size)), 0);
    return bytes;
}

std::vector<uint8_t> DeviceBytes(CVolumeBytes& volume, unsigned long long offset, size_t size)
{
    // The expected bytes are cut straight from the volume image, so they carry the
    // position-dependent pattern set up in the constructor.
    return std::vector<uint8_t>(volume.Bytes().begin() + offset, volume.Bytes().begin() + offset + size);
}

TEST(CDRFileSystemFat32Test, ReadsTheGeometryOfItsBootSector)
{
    CVolumeBytes bytes;
    tagVolume v = OpenVolume(bytes);
    ASSERT_TRUE(v.fs);
    CDRFileSystemFat32& fs = *v.fs;
    EXPECT_FALSE(fs.IsFileSystemBad());
    EXPECT_EQ(fs.GetFileSystemType(), kFileSystemFat32);
    EXPECT_EQ(fs.GetCountCluser(), kClusters);
    EXPECT_EQ(fs.GetCountSector(), kTotalSectors);
    EXPECT_EQ(fs.GetRootCluser(), 2u);
    EXPECT_EQ(fs.GetSectorsPerCluser(), 8);
    // Clusters 0 and 1 have no data, but they map to the start of the data area, just as cluster 2
    // does.
    EXPECT_EQ(fs.GetSectorOfFirstCluser(0), kDataSector);
    EXPECT_EQ(fs.GetSectorOfFirstCluser(1), kDataSector);
    EXPECT_EQ(fs.GetSectorOfFirstCluser(2), kDataSector);
    EXPECT_EQ(fs.GetSectorOfFirstCluser(5), SectorOf(5));
    // The answer counts clusters from the start of the data area, not by cluster number. Sector 43
    // is 9 sectors in, and 9 / 8 = 1.
    EXPECT_EQ(fs.GetCluserFromSector(kDataSector + 9), 1u);
    // Sectors in the reserved area and sectors at or past the volume end both give all ones.
    EXPECT_EQ(fs.GetCluserFromSector(kDataSector - 1), ~0ull);
    EXPECT_EQ(fs.GetCluserFromSector(kTotalSectors), ~0ull);
    char label[16] = {};
    // "TESTVOL" with its trailing spaces trimmed is 7 characters, plus a terminator: 8 bytes.
    EXPECT_EQ(fs.GetVolumName(label, 4), 8) << "a buffer too small gets the size needed";
    EXPECT_EQ(fs.GetVolumName(label, sizeof(label)), 0);
    EXPECT_STREQ(label, "TESTVOL");
}

TEST(CDRFileSystemFat32Test, SameVolumeOnlyWithTheSameTypeAndGeometry)
{
    CVolumeBytes bytes;
    tagVolume v = OpenVolume(bytes);
    tagVolume again = OpenVolume(bytes);
    CVolumeBytes larger;
    // Only the sectors-per-cluster byte differs, so the rest of the geometry matches the first
    // volume.
    larger.Bytes()[13] = 16;
    tagVolume otherClusters = OpenVolume(larger);
    // A raw file system over the same device and sector range, so only the type differs.
    CDRRefPtr<IDRFileSystem> raw = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(0, v.device.Get(), nullptr, 0, kTotalSectors, 0, nullptr, 0));
    ASSERT_TRUE(v.fs && again.fs && otherClusters.fs && raw);
    EXPECT_TRUE(v.fs->CompareFileSystem(again.fs.Get()));
    EXPECT_FALSE(v.fs->CompareFileSystem(otherClusters.fs.Get())) << "another cluster size";
    EXPECT_FALSE(v.fs->CompareFileSystem(raw.Get())) << "another type at the same place";
    EXPECT_FALSE(v.fs->CompareFileSystem(nullptr));
}

TEST(CDRFileSystemFat32Test, TakesOrRejectsParameterBlocks)
{
    struct Case {
        const char* why;
        size_t offset;
        uint16_t value;
        int bytesPerSector;
        int sectorsPerCluster;
        bool bad;
    };
    const Case kCases[] = {
        {"sector size 0", 11, 0, 512, 8, true},
        {"sector size not a multiple of 512", 11, 1000, 512, 8, true},
        {"4096-byte sectors", 11, 4096, 4096, 8, false},
        {"no sectors per cluster", 13, 0, 512, 8, true},
        {"8 KiB sectors: above the format's range", 11, 8192, 512, 8, true},
        {"1536-byte sectors: not a power of two", 11, 1536, 512, 8, true},
        {"clusters of 3 sectors: not a power of two", 13, 3, 512, 8, true},
        {"no FAT: the layout does not hold", 16, 0, 512, 8, true},
    };
    // Each case changes one field of an otherwise valid block. The getters report 512 and 8
    // whenever the block is rejected, whatever the field held.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        // Sectors per cluster and table count are single bytes. The sector size is a 16-bit field.
        if (c.offset == 13 || c.offset == 16)
            bytes.Bytes()[c.offset] = static_cast<uint8_t>(c.value);
        else
            PutLe16(bytes.Bytes(), c.offset, c.value);
        tagVolume v = OpenVolume(bytes);
        ASSERT_TRUE(v.fs);
        EXPECT_EQ(v.fs->GetBytesPerSector(), c.bytesPerSector);
        EXPECT_EQ(v.fs->GetSectorsPerCluser(), c.sectorsPerCluster);
        EXPECT_EQ(v.fs->IsFileSystemBad(), c.bad);
    }
}

TEST(CDRFileSystemFat32Test, TakesItsSizeFromEitherTotalSectorField)
{
    struct Case {
        const char* why;
        uint16_t smallField;
        uint32_t largeField;
    };
    const Case kCases[] = {
        {"the 32-bit field", 0, kTotalSectors},
        // mkfs.fat writes the size of a volume below 65536 sectors there.
        {"the 16-bit field", kTotalSectors, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        // Offset 19 is the 16-bit total-sector field and offset 32 is the 32-bit one. Each case
        // fills exactly one of them.
        PutLe16(bytes.Bytes(), 19, c.smallField);
        PutLe32(bytes.Bytes(), 32, c.largeField);
        tagVolume v = OpenVolume(bytes);
        ASSERT_TRUE(v.fs);
        EXPECT_EQ(v.fs->GetCountSector(), kTotalSectors);
        EXPECT_EQ(v.fs->GetCountCluser(), kClusters);
        std::vector<uint8_t> block(80, 0);
        v.fs->GetBpb(block.data(), 80);
        // The block starts at boot-sector byte 11, so block offset 21 is boot-sector offset 32.
        EXPECT_EQ(ReadLe32(ByteSpan(block), 21), kTotalSectors) << "written back in the 32-bit field";
    }
}

TEST(CDRFileSystemFat32Test, BootImagesHoldingTheWholeBlockAreUsedInsteadOfTheDevice)
{
    // The block is 80 bytes from byte 11: an image needs 91 bytes to hold it.
    CVolumeBytes bytes;
    // 91 bytes is exactly byte 11 plus the 80-byte block.
    std::vector<uint8_t> image(bytes.Bytes().begin(), bytes.Bytes().begin() + 91);
    // The image says 16 sectors per cluster while the device still says 8, so the getter shows
    // which source was used.
    image[13] = 16;
    tagVolume fromImage = OpenVolume(bytes, 0, 0, image.data(), 91);
    EXPECT_EQ(fromImage.fs->GetSectorsPerCluser(), 16);
    // An image one byte short is ignored, and the device's value is used.
    tagVolume fromDevice = OpenVolume(bytes, 0, 0, image.data(), 90);
    EXPECT_EQ(fromDevice.fs->GetSectorsPerCluser(), 8);

    std::vector<uint8_t> block(80, 0xAA);
    fromDevice.fs->GetBpb(block.data(), 79);
    EXPECT_EQ(block, std::vector<uint8_t>(80, 0xAA)) << "79 bytes are too few to write into";
    std::fill(block.begin(), block.end(), 0);
    fromDevice.fs->GetBpb(block.data(), 80);
    // Block bytes 0 to 59 are boot-sector bytes 11 to 70. These run up to the end of the serial;
    // the label starts at byte 71.
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 60, bytes.Bytes().begin() + 11)) << "all but the label";
}

TEST(CDRFileSystemFat32Test, OriginIsThePrimaryBootSectorWhereverTheVolumeStarts)
{
    // A volume at sector 2048 whose primary boot sector was recorded: the
    // origin stays there (not 2042), and clusters lie where the primary says.
    CVolumeBytes bytes;
    // Puts 2048 zero sectors in front of the volume, so the volume's boot sector lies at sector
    // 2048.
    std::vector<uint8_t> disk(2048 * kSector, 0);
    disk.insert(disk.end(), bytes.Bytes().begin(), bytes.Bytes().end());
    CVolumeBytes shifted;
    shifted.Bytes() = disk;
    struct Case {
        const char* why;
        unsigned long long boot;
        unsigned long long origin;
    };
    const Case kCases[] = {
        {"primary recorded at the volume start", 2048, 2048},
        {"backup recorded six sectors in", 2054, 2048},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The backup sector holds a copy of the boot sector.
        std::copy(disk.begin() + 2048 * kSector, disk.begin() + 2049 * kSector,
                  shifted.Bytes().begin() + 2054 * kSector);
        // The volume starts at sector 2048 in both cases. Only the recorded boot sector changes.
        // When 2054 is recorded, the origin is 2054 - 6 = 2048.
        tagVolume v = OpenVolume(shifted, 2048, c.boot);
        ASSERT_TRUE(v.fs);
        EXPECT_EQ(v.fs->GetOriginBootSector(), c.origin);
        // Cluster 2 lies at the data offset of 34, counted from the primary boot sector.
        EXPECT_EQ(v.fs->GetSectorOfFirstCluser(2), 2048 + kDataSector);
        EXPECT_EQ(v.fs->GetBackupBootSector(), 6u);
    }
}

TEST(CDRFileSystemFat32Test, AnswersFatEntries)
{
    struct Case {
        const char* why;
        unsigned long long cluster;
        uint32_t entry;
        unsigned long long next;
    };
    const Case kCases[] = {
        {"all ones is no next cluster", 5, 0xFFFFFFFF, ~0ull},
        {"the top four bits are not part of the number", 5, 0xF0000006, 6},
        {"an end mark comes back as a number above every cluster", 5, 0x0FFFFFFF, 268435455},
        {"cluster count + 2 is past the volume", kClusters + 2, 3, ~0ull},
        {"cluster 1 is no cluster", 1, 3, ~0ull},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        bytes.SetEntry(c.cluster, c.entry);
        tagVolume v = OpenVolume(bytes);
        EXPECT_EQ(v.fs->GetNextCluser(c.cluster), c.next);
    }
}

// The top four bits of an entry are reserved: an entry whose cluster number
// is 0 marks its cluster free whatever they hold, in the counted free space,
// the answers per cluster and the free-cluster bitmap alike.
TEST(CDRFileSystemFat32Test, AnEntryWhoseClusterNumberIs0IsFreeWhateverItsReservedBits)
{
    struct Case {
        const char* why;
        uint32_t entry;
        bool free;
    };
    const Case kCases[] = {
        {"zero", 0, true},
        {"the reserved bits alone", 0xF0000000, true},
        {"one reserved bit", 0x10000000, true},
        {"a next cluster under reserved bits", 0xF0000006, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        bytes.SetEntry(5, c.entry);
        tagVolume v = OpenVolume(bytes);
        // Cluster 2 holds the root folder.
        EXPECT_EQ(v.fs->KnownFreeSpaceBytes().value_or(0), (kClusters - (c.free ? 1 : 2)) * kClusterBytes);
        EXPECT_EQ(v.fs->IsCluserFreeEx(5), c.free);
        // The search starts after cluster 4. It finds 5 when 5 is free, or else the next free
        // cluster, 6.
        EXPECT_EQ(v.fs->GetNextCluserFree(4), c.free ? 5u : 6u);
        v.fs->InitBitMapBuffer(1073741824, 1048576);
        EXPECT_EQ(v.fs->IsCluserFree(5), c.free) << "in the bitmap";
    }
}

TEST(CDRFileSystemFat32Test, ATableWithoutItsReservedMarksMakesEveryClusterFree)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> head;
        bool usable;
    };
    const Case kCases[] = {
        {"the usual marks", {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, true},
        {"top four bits set", {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"media mark F0", {0xF0, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        bytes.SetEntry(5, 6);
        bytes.SetEntry(6, kEnd);
        // Overwrites entries 0 and 1. The media byte in entry 0 must match the 0xF8 of the boot
        // sector, while the top four bits of either entry do not matter.
        std::copy(c.head.begin(), c.head.end(), bytes.Bytes().begin() + kFatSector * kSector);
        tagVolume v = OpenVolume(bytes);
        EXPECT_EQ(v.fs->IsCluserFreeEx(5), !c.usable);
        // When the table is not accepted, the next cluster reads as 0 rather than the chain's 6.
        EXPECT_EQ(v.fs->GetNextCluser(5), c.usable ? 6u : 0u);
        v.fs->InitBitMapBuffer(1073741824, 1048576);
        EXPECT_EQ(v.fs->IsCluserFree(6), !c.usable);
    }
}

TEST(CDRFileSystemFat32Test, AnUnreadableTableIsNoTableOfFreeClusters)
{
    struct Case {
        const char* why;
        unsigned long long failAt;  // device byte offset whose reads fail
        int sizeHint;               // 0: the table is read a page at a time
    };
    const Case kCases[] = {
        {"first sector, whole table", kFatSector * kSector, 1073741824},
        {"first sector, paged", kFatSector * kSector, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        bytes.SetEntry(5, 6);
        tagVolume v = OpenVolume(bytes);
        // Reads of the table's first sector fail from here on. InitFat then has to read the table
        // again through this failing handle.
        v.handle->FailReadsTouching(c.failAt, kSector);
        v.fs->InitFat(c.sizeHint, 0);
        EXPECT_FALSE(v.fs->IsCluserFreeEx(50));
        EXPECT_EQ(v.fs->GetNextCluser(5), ~0ull);
        v.fs->InitBitMapBuffer(1073741824, 1048576);
        EXPECT_FALSE(v.fs->IsCluserFree(50));
        EXPECT_EQ(v.fs->GetOffsetEnd(OffsetOf(50), 100, 1), -1);
        // GetStream takes its counter by reference. The dereferenced unique_ptr supplies a
        // writable int holding -1, which lives until the end of the statement.
        EXPECT_EQ(v.fs->GetStream(FileRecord(5, 10000).Get(), *std::make_unique<int>(-1)), nullptr);
    }
}

TEST(CDRFileSystemFat32Test, StreamsAFileAlongItsChain)
{
    CVolumeBytes bytes;
    bytes.SetEntry(5, 6);
    bytes.SetEntry(6, 9);
    bytes.SetEntry(9, kEnd);
    tagVolume v = OpenVolume(bytes);
    // Asks for 20 sectors along the chain 5 -> 6 -> 9. Clusters 5 and 6 are adjacent, so they
    // merge into one 16-sector run. Cluster 9 then supplies the remaining 20 - 16 = 4 sectors.
    const std::vector<tagSECTOR_OR_CLUSER_NODE> runs = v.fs->GetDataSectors(5, 20, false);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].startSector, SectorOf(5));
    EXPECT_EQ(runs[0].sectorCount, 16u);
    EXPECT_EQ(runs[1].startSector, SectorOf(9));
    EXPECT_EQ(runs[1].sectorCount, 4u);

    int stream = -1;
    CDRRefPtr<IDRFileStream> data =
        CDRRefPtr<IDRFileStream>::Adopt(v.fs->GetStream(FileRecord(5, 10000).Get(), stream));
    ASSERT_TRUE(data);
    // 10000 bytes round up to whole sectors: 20 * 512 = 10240.
    EXPECT_EQ(data->GetSize(), 20 * 512);
    std::vector<uint8_t> expected = DeviceBytes(bytes, OffsetOf(5), 2 * kClusterBytes);
    // 10000 - 8192 = 1808 bytes come from cluster 9.
    const std::vector<uint8_t> tail = DeviceBytes(bytes, OffsetOf(9), 10000 - 2 * kClusterBytes);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadAll(*data, 10000), expected);
}

TEST(CDRFileSystemFat32Test, DamagedChainsEnd)
{
    struct Case {
        const char* why;
        std::vector<std::pair<unsigned long long, uint32_t>> entries;
        std::vector<unsigned long long> clusters;  // the clusters the data is read from
    };
    const Case kCases[] = {
        {"a chain that loops back", {{5, 6}, {6, 7}, {7, 5}}, {5, 6, 7}},
        {"a cluster that names itself", {{5, 5}}, {5}},
        {"a loop into the middle", {{5, 20}, {20, 21}, {21, 20}}, {5, 20, 21}},
        {"a bad-cluster mark", {{5, 6}, {6, 0x0FFFFFF7}}, {5, 6}},
        {"a cluster past the volume", {{5, 6}, {6, 500}}, {5, 6}},
        {"a free cluster inside the chain", {{5, 0}}, {5}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        for (const auto& e : c.entries) bytes.SetEntry(e.first, e.second);
        tagVolume v = OpenVolume(bytes);
        // A size far larger than the chain: only the chain's end can stop the walk.
        const std::vector<tagSECTOR_OR_CLUSER_NODE> runs = v.fs->GetDataSectors(5, 1u << 30, false);
        std::vector<unsigned long long> read;
        for (const tagSECTOR_OR_CLUSER_NODE& run : runs) {
            for (unsigned long long s = 0; s < run.sectorCount; s += kClusterSectors)
                read.push_back((run.startSector + s - kDataSector) / kClusterSectors + 2);
        }
        EXPECT_EQ(read, c.clusters);
    }
}

TEST(CDRFileSystemFat32Test, MergesClusterListsIntoRunsAndEmptiesTheList)
{
    CVolumeBytes bytes;
    tagVolume v = OpenVolume(bytes);
    // The values are first sectors of clusters. 10 and 18 lie 8 sectors apart, so they form one
    // 16-sector run. 100 stands alone.
    std::vector<unsigned long long> starts = {10, 18, 100};
    const std::vector<tagSECTOR_OR_CLUSER_NODE> runs = v.fs->Clusers2ContinueSectors(starts);
    EXPECT_TRUE(starts.empty());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].startSector, 10u);
    EXPECT_EQ(runs[0].sectorCount, 2 * kClusterSectors);
    EXPECT_EQ(runs[1].startSector, 100u);
    EXPECT_EQ(runs[1].sectorCount, kClusterSectors);
}

// A test parser verdict: every cluster might start a file of the asked type.
int AcceptAnything(const unsigned char*, int, unsigned long long, long long, long long&) { return 1; }

TEST(CDRFileSystemFat32Test, AFileWithoutItsChainReadsTheFreeClustersFromItsStart)
{
    struct Case {
        const char* why;
        unsigned long long first;
        bool deleted;
        std::vector<unsigned long long> clusters;  // read in this order; none: no stream
    };
    const Case kCases[] = {
        {"a deleted file around a live cluster", 4, true, {4, 6, 7}},
        {"a live entry whose first cluster reads free", 4, false, {4, 6, 7}},
        {"a deleted file whose first cluster is in use again", 5, true, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        // Only cluster 5 is in use. The entry of cluster 4 is 0, so a file starting there has no
        // chain to follow.
        bytes.Allocate(5, 5);
        tagVolume v = OpenVolume(bytes);
        // 3 * 4096 - 10 = 12278 bytes, so three clusters are needed, with the last one 10 bytes
        // short of full.
        CDRRefPtr<IDRFileInfo> record = FileRecord(c.first, 3 * kClusterBytes - 10);
        record->SetIsFileDeleted(c.deleted ? 1 : 0);
        int stream = -1;
        CDRRefPtr<IDRFileStream> data = CDRRefPtr<IDRFileStream>::Adopt(v.fs->GetStream(record.Get(), stream));
        ASSERT_EQ(static_cast<bool>(data), !c.clusters.empty());
        if (!data) continue;
        std::vector<uint8_t> expected;
        // The expected bytes are the listed clusters read whole and in order, with cluster 5
        // skipped, then cut to the file size.
        for (unsigned long long cluster : c.clusters) {
            const std::vector<uint8_t> piece = DeviceBytes(bytes, OffsetOf(cluster), kClusterBytes);
            expected.insert(expected.end(), piece.begin(), piece.end());
        }
        expected.resize(3 * kClusterBytes - 10);
        EXPECT_EQ(ReadAll(*data, expected.size()), expected);
    }
}

TEST(CDRFileSystemFat32Test, DeletedFilesTryEachHighWordOfTheirFirstCluster)
{
    CVolumeBytes bytes;
    // Clusters 2 to 9 are in use, so 10 to 101 are free and cluster 12 lies in free space.
    bytes.Allocate(3, 9);
    tagVolume v = OpenVolume(bytes);
    int stream = 0;
    // The counter already reads 0 and the record is live, so no further stream is given.
    EXPECT_EQ(v.fs->GetStream(FileRecord(12, 5000).Get(), stream), nullptr) << "a live file has one stream";
    EXPECT_EQ(v.fs->GetStream(FileRecord(12, 0, true).Get(), stream), nullptr) << "empty";

    stream = -1;
    EXPECT_EQ(v.fs->GetStream(FileRecord(12, 5000, true).Get(), stream), nullptr) << "no parser confirms it";
    // Without a rater, no stream is given, but the counter still moves from -1 to 0.
    EXPECT_EQ(stream, 0);

    // The rater is static, so it applies to every volume until it is cleared at the end of this
    // test.
    CDRFileSystemFat32::SetFileRater(&AcceptAnything);
    stream = -1;
    CDRRefPtr<IDRFileStream> data =
        CDRRefPtr<IDRFileStream>::Adopt(v.fs->GetStream(FileRecord(12, 5000, true).Get(), stream));
    ASSERT_TRUE(data);
    EXPECT_EQ(stream, 0);
    std::vector<uint8_t> expected = DeviceBytes(bytes, OffsetOf(12), 5000);
    EXPECT_EQ(ReadAll(*data, 5000), expected);
    // High word 1 names a cluster past this volume: the walk ends there.
    EXPECT_EQ(v.fs->GetStream(FileRecord(12, 5000, true).Get(), stream), nullptr);
    EXPECT_EQ(stream, 0);

    // A deleted file over used clusters skips them: it was laid over free ones.
    stream = -1;
    data = CDRRefPtr<IDRFileStream>::Adopt(v.fs->GetStream(FileRecord(8, 5000, true).Get(), stream));
    ASSERT_TRUE(data);
    expected = DeviceBytes(bytes, OffsetOf(8), 5000);
    EXPECT_EQ(ReadAll(*data, 5000), expected) << "a cluster in use is read as it lies";

    long long size = 5000;
    // Makes every read of cluster 14 fail. The rater would accept anything, so only the failed
    // read can make the check false.
    v.handle->FailReadsTouching(OffsetOf(14), kClusterBytes);
    EXPECT_FALSE(v.fs->CheckIsFileMatch(MakeFileTypeId("jpg"), 14, size)) << "an unreadable cluster matches nothing";
    // Clearing the rater here keeps other tests from seeing it.
    CDRFileSystemFat32::SetFileRater(nullptr);
}

// A saved scan record can mark any file deleted: asked as the recovery asks
// (again while the counter moves on), the walk over the high words of the
// first cluster ends once they name no cluster of the volume.
TEST(CDRFileSystemFat32Test, TheHighWordWalkOfADeletedFileEndsPastTheVolume)
{
    struct Row {
        unsigned long long cluster;
        int requests;
    };
    const Row rows[] = {{12, 2}, {5000, 1}};
    CVolumeBytes bytes;
    tagVolume v = OpenVolume(bytes);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cluster);
        const CDRRefPtr<IDRFileInfo> record = FileRecord(row.cluster, 5000, true);
        int stream = -1;
        int requests = 0;
        // Asks again as long as each request raises the counter, with 100 requests as a limit. For
        // cluster 12, the first request moves the counter from -1 to 0 and the second leaves it at
        // 0, so there are 2 requests. For cluster 5000, which is past the volume's last cluster of
        // 101, the first request leaves the counter at -1, so there is 1 request.
        for (int before = -2; stream > before && requests < 100; ++requests) {
            before = stream;
            // Each returned stream is adopted and released at once. Only the counter matters here.
            CDRRefPtr<IDRFileStream>::Adopt(v.fs->GetStream(record.Get(), stream));
        }
        EXPECT_EQ(requests, row.requests);
    }
}

TEST(CDRFileSystemFat32Test, FreeRunsEndOnTheDeviceWhateverTheParameterBlockClaims)
{
    // The volume claims 200 clusters, through its parameter block or through
    // the end it was opened with (a saved root record's size); the device
    // holds 100, and the table's entries of clusters 102 to 127 read as free.
    // Runs are found through the table, or through the free-cluster map.
    struct tagCase {
        const char* why;
        bool claimedByTheEnd;
        bool withMap;
    };
    const tagCase cases[] = {
        {"the parameter block, the table", false, false},
        {"the volume's end, the table", true, false},
        {"the parameter block, the map", false, true},
        {"the volume's end, the map", true, true},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        CVolumeBytes bytes;
        bytes.Allocate(3, 9);
        // 34 + 200 * 8 = 1634 sectors, twice what the device holds.
        const unsigned long long claimed = kDataSector + 200 * kClusterSectors;
        PutLe32(bytes.Bytes(), 32, static_cast<uint32_t>(claimed));
        // A nonzero length makes OpenVolume set the volume's end to the claimed 1634 sectors
        // instead of the device's 834.
        tagVolume v = OpenVolume(bytes, 0, 0, nullptr, 0, c.claimedByTheEnd ? claimed : 0);
        ASSERT_TRUE(v.fs);
        if (c.withMap) v.fs->InitBitMapBuffer(1073741824, 1048576);
        // Free clusters 10 to 101 make exactly 92 clusters, so the run ends at the end of cluster
        // 101, which is the device's last byte.
        EXPECT_EQ(v.fs->GetOffsetEnd(OffsetOf(10), 92 * kClusterBytes, 1),
                  static_cast<long long>(OffsetOf(101) + kClusterBytes));
        EXPECT_EQ(v.fs->GetOffsetEnd(OffsetOf(10), 92 * kClusterBytes + 1, 1), -1) << "no free space past the device";
        // Cluster 110 lies past the device. Its entry is one of the zeroed entries from 102 to
        // 127, yet it does not count as free.
        EXPECT_FALSE(v.fs->IsCluserFree(110));
    }
}

class CDRFileSystemFat32FreeSpaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clusters 2 to 9 are in use, leaving 92 free clusters, 10 to 101, and 92 * 4096 = 376832
        // free bytes.
        m_bytes.Allocate(3, 9);
        m_volume = OpenVolume(m_bytes);
        ASSERT_TRUE(m_volume.fs);
        // The bitmap is built once here. Tests that change the table afterwards must open a new
        // volume to see the change.
        m_volume.fs->InitBitMapBuffer(1073741824, 1048576);
    }

    CVolumeBytes m_bytes;
    tagVolume m_volume;
};

TEST_F(CDRFileSystemFat32FreeSpaceTest, BitmapShowsTheAllocationTable)
{
    CDRFileSystemFat32& fs = *m_volume.fs;
    unsigned char map[17] = {};
    // The map holds one bit per cluster, with bit n of byte n / 8 standing for cluster n and a set
    // bit meaning in use.
    EXPECT_EQ(fs.GetBitMap(OffsetOf(2), map, sizeof(map)), 2);
    // 0xFC sets bits 2 to 7: clusters 2 to 7. Clusters 0 and 1 stay clear.
    EXPECT_EQ(map[0], 0xFC);
    // Bits 0 and 1 of byte 1 are clusters 8 and 9.
    EXPECT_EQ(map[1], 0x03);
    // Byte 12 covers clusters 96 to 103. Bits 6 and 7 are clusters 102 and 103.
    EXPECT_EQ(map[12], 0xC0) << "clusters 102 and 103 lie past the volume";
    EXPECT_EQ(map[13], 0) << "the bitmap ends with the byte of the last cluster";
    EXPECT_FALSE(fs.IsCluserFree(9));
    EXPECT_TRUE(fs.IsCluserFree(10));
    EXPECT_TRUE(fs.IsCluserFree(101));
    EXPECT_FALSE(fs.IsCluserFree(102));
    EXPECT_EQ(fs.GetNextCluserFree(5), 10u);
    // The search looks strictly after the given cluster. Cluster 101 is free but is the last
    // cluster, so nothing follows it.
    EXPECT_EQ(fs.GetNextCluserFree(101), ~0ull);
}

TEST_F(CDRFileSystemFat32FreeSpaceTest, RunEndsAndDistancesCountFreeClusters)
{
    CDRFileSystemFat32& fs = *m_volume.fs;
    // 300 bytes into cluster 9, which is in use.
    const unsigned long long inNine = OffsetOf(9) + 300;
    struct Case {
        const char* why;
        // Each case wraps one call in a captureless lambda, so the table can hold GetOffsetEnd and
        // GetDistance cases side by side.
        long long (*ask)(CDRFileSystemFat32&, unsigned long long);
        long long expected;
    };
    const long long freeBytes = static_cast<long long>(92 * kClusterBytes);
    // clang-format off
    const Case kCases[] = {
        {"mode 0 counts every byte", [](auto& f, auto o) { return f.GetOffsetEnd(o, 100, 0); },
         static_cast<long long>(inNine + 100)},
        {"a run from the allocated cluster 9 starts at cluster 10",
         [](auto& f, auto o) { return f.GetOffsetEnd(o, 100, 1); }, static_cast<long long>(OffsetOf(10) + 100)},
        {"no length ends where it starts", [](auto& f, auto o) { return f.GetOffsetEnd(o, 0, 1); },
         static_cast<long long>(inNine)},
        {"all the free space ends at the last cluster's end",
         [](auto& f, auto o) { return f.GetOffsetEnd(o, 92 * 4096, 1); },
         static_cast<long long>(OffsetOf(101) + kClusterBytes)},
        {"a byte more than the free space goes past the volume",
         [](auto& f, auto o) { return f.GetOffsetEnd(o, 92 * 4096 + 1, 1); }, -1},
        {"a distance to itself", [](auto& f, auto o) { return f.GetDistance(o, o, 1); }, 0},
        {"within one cluster, whatever the bitmap says",
         [](auto& f, auto o) { return f.GetDistance(o, o + 50, 1); }, 50},
        {"only free clusters count",
         [](auto& f, auto o) { return f.GetDistance(o, OffsetOf(12) + 100, 1); },
         static_cast<long long>(2 * kClusterBytes + 100)},
        {"up to the volume's end", [](auto& f, auto o) { return f.GetDistance(o, ~0ull - 1, 1); }, freeBytes},
        {"before the data area", [](auto& f, auto) { return f.GetOffsetEnd(100, 100, 1); }, -1},
    };
    // clang-format on
    for (const Case& c : kCases) {
        // All cases share the start offset inNine. The last case ignores it.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.ask(fs, inNine), c.expected);
    }
}

TEST_F(CDRFileSystemFat32FreeSpaceTest, ListsFreeClusters)
{
    CDRFileSystemFat32& fs = *m_volume.fs;
    unsigned long long clusters[8] = {};
    // Clusters 8 to 11 lie in the range. When the array is too small, the count needed is returned
    // and the array is left untouched.
    EXPECT_EQ(fs.GetFreeClusers(OffsetOf(8), OffsetOf(12), clusters, 2), 4) << "four clusters, room for two";
    EXPECT_EQ(clusters[0], 0u);
    EXPECT_EQ(fs.GetFreeClusers(OffsetOf(8), OffsetOf(12), clusters, 8), 2);
    // Free clusters are reported by their first sector. Only 10 and 11 are free, since 8 and 9 are
    // in use.
    EXPECT_EQ(clusters[0], SectorOf(10));
    EXPECT_EQ(clusters[1], SectorOf(11));
    std::vector<unsigned long long> list;
    // The start lies 10 bytes into the used cluster 9. That offset carries over into cluster 10,
    // so 8192 bytes from there end 10 bytes into cluster 12.
    EXPECT_EQ(fs.GetFreeClusers(OffsetOf(9) + 10, 2 * 4096, list), 3) << "three clusters hold it from its place";
    EXPECT_EQ(list, (std::vector<unsigned long long>{SectorOf(10), SectorOf(11), SectorOf(12)}));
}

TEST_F(CDRFileSystemFat32FreeSpaceTest, AFreeClusterWindowHoldsConsecutiveFreeClusters)
{
    // Clusters 10 and 12 in use: a file laid over free space goes 11, 13, 14.
    m_bytes.SetEntry(10, kEnd);
    // The fixture's volume was opened before these entries changed, so a new volume is opened over
    // the changed bytes.
    m_bytes.SetEntry(12, kEnd);
    tagVolume v = OpenVolume(m_bytes);
    v.fs->InitBitMapBuffer(1073741824, 1048576);
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(v.fs->GetShareMemory(OffsetOf(10), 3 * 4096, 1));
    ASSERT_TRUE(window);
    void* buffer = nullptr;
    ASSERT_EQ(window->GetBuffer(buffer), 3 * 4096);
    std::vector<uint8_t> expected = DeviceBytes(m_bytes, OffsetOf(11), 4096);
    const std::vector<uint8_t> rest = DeviceBytes(m_bytes, OffsetOf(13), 2 * 4096);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + 3 * 4096), expected);
    unsigned long long* clusters = nullptr;
    // One cluster is listed for each of the three clusters in the window.
    EXPECT_EQ(window->GetClusers(clusters), 3);

    // Mode 0 reads the bytes where they lie, even though cluster 10 is in use.
    CDRRefPtr<IDRShareMemory> plain = CDRRefPtr<IDRShareMemory>::Adopt(v.fs->GetShareMemory(OffsetOf(10), 4096, 0));
    ASSERT_TRUE(plain);
    plain->GetBuffer(buffer);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + 4096),
              DeviceBytes(m_bytes, OffsetOf(10), 4096));
    EXPECT_EQ(plain->GetSectorsPerCluser(), 8);
}

TEST(CDRFileSystemFat32RegistryTest, RebuildsAVolumeFromItsRootRecord)
{
    // The FAT32 scan's root record: type, boot sector, L = 76, P = 11 and the 80-byte block.
    CDRRefPtr<IDRFileSystemMgr> registry = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    // Registers the FAT32 factory so the registry can build a volume from a root record of this
    // type.
    registry->RegisterFileSystem(kFileSystemFat32, &CreateFileSystemFat32);
    CVolumeBytes bytes;
    std::vector<uint8_t> custom(100, 0);
    // The record's layout here: the type as 8 bytes at 0, the two 16-bit values at 16 and 18, and
    // the 80-byte block from boot-sector byte 11 copied in at 20.
    PutLe64(custom, 0, kFileSystemFat32);
    PutLe16(custom, 16, 76);
    PutLe16(custom, 18, 11);
    std::copy(bytes.Bytes().begin() + 11, bytes.Bytes().begin() + 91, custom.begin() + 20);
    // The device holds no boot sector: the block can come only from the record.
    std::vector<uint8_t> device = bytes.Bytes();
    std::fill(device.begin(), device.begin() + kSector, 0);
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(device, kSector);
    CDRRefPtr<IDRDevice> disk = MakeMemoryDevice(handle, device.size(), kSector);
    CDRRefPtr<IDRFileInfo> root = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
    root->SetCustomData(custom.data(), static_cast<int>(custom.size()));
    // The root record's size gives the volume's length in bytes, here the whole device.
    root->SetFileSize(device.size());
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(registry->GetFileSystem(disk.Get(), root.Get()));
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->GetFileSystemType(), kFileSystemFat32);
    EXPECT_EQ(fs->GetCountCluser(), kClusters);
    EXPECT_EQ(fs->GetSectorOfFirstCluser(2), kDataSector);
    // Drops the file systems the registry built for this disk, so nothing built here stays
    // registered after the test.
    registry->ForgetFileSystems(disk.Get());
}

TEST(CDRFileSystemFat32RegistryTest, AnswersBothFat32Codes)
{
    CDRRefPtr<IDRFileSystemMgr> registry = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    // The range code resolves to the same factory as the plain FAT32 code.
    EXPECT_EQ(registry->GetFileSystemCreateFunc(kFileSystemFat32Range), &CreateFileSystemFat32);
    CVolumeBytes bytes;
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(bytes.Bytes(), kSector);
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(handle, bytes.Bytes().size(), kSector);
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystem(kFileSystemFat32Range, device.Get(), nullptr, 0, kTotalSectors, 0, nullptr, 0));
    ASSERT_TRUE(fs);
    // A volume created through the range code still reports the plain FAT32 type.
    EXPECT_EQ(fs->GetFileSystemType(), kFileSystemFat32);
    EXPECT_EQ(fs->GetCountCluser(), kClusters);
}

}  // namespace
}  // namespace NORV
