/*
 * Tests the APFS file system object over a sparse disk image holding two freshly made 128 MiB
 * containers, one at 1 MiB and one at 200 MiB, with four pattern blocks written into free space of
 * the first. The image is built once per suite. Each test gets a new device, attaches both
 * containers and opens a volume through the file system manager's create function, which picks the
 * container by start sector. Tests then check geometry, free space taken from the container's
 * chunk bitmap, streams built from 24-byte extent records, free-cluster offsets and distances, and
 * comparison between opened volumes.
 */
#include "FileSystem/CDRFileSystemApfs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "APFS/IDRApfsContainer.h"
#include "ApfsImage.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ImageFileDevice.h"
#include "MemoryDevice.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

using FileSystemRef = CDRRefPtr<IDRFileSystem>;

constexpr uint64_t kContainerBytes = 128ull << 20;                               // 32768 blocks
constexpr uint64_t kFirstStart = 1ull << 20;                                     // sector 2048
constexpr uint64_t kSecondStart = 200ull << 20;                                  // sector 409600
// 200 MiB + 128 MiB + 12 MiB = 340 MiB, so the second container ends 12 MiB before the disk does.
constexpr uint64_t kDiskBytes = kSecondStart + kContainerBytes + (12ull << 20);  // room past the last container
constexpr uint64_t kPatternBlock = 30000;                                        // free in a fresh container
constexpr int kPatternBlocks = 4;

std::vector<uint8_t> Pattern(int n)
{
    std::vector<uint8_t> block(4096);
    // Byte i of block n is i × 7 + 13n + 1 cut to 8 bits, so each block differs and a read from
    // the wrong block fails the compare.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 13 * n + 1);
    return block;
}

// A disk with two mkapfs containers, "Mike" at 1 MiB and "Nova" at 200 MiB,
// both attached to the device; four pattern blocks in the first.
class ApfsFileSystem : public ::testing::Test {
protected:
    // Each step runs only if the ones before it succeeded; s_made keeps the outcome so every SetUp
    // can fail at once instead of rebuilding.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<CTestFolder>();
        s_disk = s_folder->File("disk.img");
        const std::string mike = s_folder->File("mike.img"), nova = s_folder->File("nova.img");
        s_made = MakeCheckedApfsImage(mike, kContainerBytes, "Mike") &&
                 MakeCheckedApfsImage(nova, kContainerBytes, "Nova") && MakeSparseFile(s_disk, kDiskBytes) &&
                 SpliceFile(mike, s_disk, kFirstStart) && SpliceFile(nova, s_disk, kSecondStart);
        // These block numbers count from the first container's start, which WriteApfsBlock
        // receives as kFirstStart.
        for (int i = 0; s_made && i < kPatternBlocks; ++i)
            s_made = WriteApfsBlock(s_disk, kPatternBlock + static_cast<uint64_t>(i), Pattern(i), kFirstStart);
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    // Both containers are attached before any Open, so the start sector can choose between them; a
    // failure in suite setup stops each test here.
    void SetUp() override
    {
        ASSERT_TRUE(s_made);
        m_device = MakeImageFileDevice(s_disk);
        ASSERT_EQ(InitApfsContainer(m_device.Get(), kSecondStart), 0);
        ASSERT_EQ(InitApfsContainer(m_device.Get(), kFirstStart), 0);
    }

    // Returns null when the manager has no APFS create function; Adopt takes over the reference
    // that create returns.
    FileSystemRef Open(unsigned long long startSector, unsigned long long bootSector = 0)
    {
        FileSystemCreateFunc create = GetFileSystemMgr()->GetFileSystemCreateFunc(kFileSystemApfs);
        if (!create) return nullptr;
        return FileSystemRef::Adopt(
            create(kFileSystemApfs, m_device.Get(), nullptr, startSector, 0, bootSector, nullptr, 0));
    }

    // Reads the whole stream in one call sized by GetSize, and Read returns 0 on success; an empty
    // stream is not read at all.
    static std::vector<uint8_t> ReadAll(IDRFileStream& stream)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
        if (!bytes.empty()) {
            EXPECT_EQ(stream.Read(0, bytes.data(), static_cast<unsigned>(bytes.size())), 0);
        }
        return bytes;
    }

    static std::unique_ptr<CTestFolder> s_folder;
    static std::string s_disk;
    static bool s_made;
    CDRRefPtr<IDRDevice> m_device;
};
std::unique_ptr<CTestFolder> ApfsFileSystem::s_folder;
std::string ApfsFileSystem::s_disk;
bool ApfsFileSystem::s_made = false;

TEST_F(ApfsFileSystem, OpensTheVolumeOfTheContainerItsStartSectorNames)
{
    struct tagOpenCase {
        const char* why;
        unsigned long long startSector;
        uint64_t containerStart;
        const char* name;
    };
    // 12345 matches neither container's first sector (2048 or 409600), so the lowest container is
    // taken.
    const tagOpenCase kCases[] = {
        {"the container at 200 MiB", kSecondStart / 512, kSecondStart, "Nova"},
        {"the container at 1 MiB", kFirstStart / 512, kFirstStart, "Mike"},
        {"a start that matches neither: the lowest", 12345, kFirstStart, "Mike"},
    };
    for (const tagOpenCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const uint64_t volumeBlock = FirstVolumeBlock(s_disk, c.containerStart);
        // The boot sector passed in is the device sector of the container's first volume block:
        // (start + block × 4096) / 512.
        FileSystemRef fs = Open(c.startSector, (c.containerStart + volumeBlock * 4096) / 512);
        ASSERT_TRUE(fs);
        EXPECT_EQ(fs->GetFileSystemType(), kFileSystemApfs);
        EXPECT_EQ(fs->GetStartSector(), c.containerStart / 512);
        EXPECT_EQ(fs->GetCountSector(), kContainerBytes / 512) << "the volume ends where its container does";
        // 4096-byte blocks over 512-byte sectors give 8 sectors a cluster and 32768 clusters.
        // Cluster 3 starts 24 sectors in, sector 17 falls in cluster 2, and the first sector past
        // the container gives ~0.
        EXPECT_EQ(fs->GetSectorsPerCluser(), 8);
        EXPECT_EQ(fs->GetCountCluser(), 32768u);
        EXPECT_EQ(fs->GetSectorOfFirstCluser(3), c.containerStart / 512 + 24);
        EXPECT_EQ(fs->GetCluserFromSector(c.containerStart / 512 + 17), 2u);
        EXPECT_EQ(fs->GetCluserFromSector(c.containerStart / 512 + kContainerBytes / 512), ~0ull) << "past the end";
        EXPECT_EQ(fs->GetBootSector(), (c.containerStart + volumeBlock * 4096) / 512);
        char tiny[2];
        EXPECT_EQ(fs->GetVolumName(tiny, sizeof(tiny)), 5) << "length + 1 when it does not fit";
        char name[64] = {};
        EXPECT_EQ(fs->GetVolumName(name, sizeof(name)), 0);
        EXPECT_STREQ(name, c.name);
        const std::vector<uint8_t> bitmap = ChunkBitmap(s_disk, 0, c.containerStart);
        // A set bit in the chunk bitmap, bit cluster % 8 of byte cluster / 8, marks the block
        // used, so a free cluster is a clear bit.
        for (uint64_t cluster : {0ull, 1ull, 20000ull, 30000ull, 32767ull})
            EXPECT_EQ(fs->IsCluserFree(cluster), ((bitmap[cluster / 8] >> (cluster % 8)) & 1) == 0)
                << "cluster " << cluster;
    }
}

struct tagExtentCase {
    const char* why;
    std::vector<tagBTreeNodeFileBlocksEx> extents;
    unsigned long long fileSize;
    std::vector<int> expected;  // pattern n per 4 KiB, -1 zeros
};

// Packs each extent as three little-endian 64-bit fields at offsets 0, 8 and 16 of a 24-byte step:
// logical offset, physical block and length in bytes.
std::vector<uint8_t> CustomData(const std::vector<tagBTreeNodeFileBlocksEx>& extents)
{
    std::vector<uint8_t> bytes(extents.size() * kApfsExtentRecordBytes, 0);
    for (size_t i = 0; i < extents.size(); ++i) {
        PutLe64(bytes, i * 24, static_cast<uint64_t>(extents[i].logicalOffsetBytes));
        PutLe64(bytes, i * 24 + 8, extents[i].physicalBlock);
        PutLe64(bytes, i * 24 + 16, extents[i].lengthBytes);
    }
    return bytes;
}

TEST_F(ApfsFileSystem, ReadsAFileFromItsExtentsWithHolesAndGapsAsZeros)
{
    const uint64_t p = kPatternBlock;
    // Physical block 0 gives a hole of zeros, and a block past the container also reads as zeros.
    // In the overlap case bytes 4096 to 8191 stay block p + 1 from the first extent, and the
    // second extent adds only bytes 8192 to 12287, from its own second block p + 3. A size of 0
    // lets the extents set the length, 4096 here.
    const std::vector<tagExtentCase> kCases = {
        {"one extent", {{0, p, 8192}}, 8192, {0, 1}},
        {"a hole keeps later data in place", {{0, p, 4096}, {4096, 0, 4096}, {8192, p + 2, 4096}}, 12288, {0, -1, 2}},
        {"a gap between extents", {{0, p, 4096}, {12288, p + 3, 4096}}, 16384, {0, -1, -1, 3}},
        {"extents out of logical order", {{8192, p + 2, 4096}, {0, p, 4096}, {4096, p + 1, 4096}}, 12288, {0, 1, 2}},
        {"a tail past the last extent", {{0, p, 4096}}, 12288, {0, -1, -1}},
        {"a hole before the first extent", {{8192, p + 1, 4096}}, 12288, {-1, -1, 1}},
        {"an extent outside the container", {{0, 1ull << 40, 4096}, {4096, p + 1, 4096}}, 8192, {-1, 1}},
        {"an overlapping extent keeps its later bytes", {{0, p, 8192}, {4096, p + 2, 8192}}, 12288, {0, 1, 3}},
        {"a size of 0 keeps what the extents give", {{0, p, 4096}}, 0, {0}},
    };
    FileSystemRef fs = Open(kFirstStart / 512);
    ASSERT_TRUE(fs);
    for (const tagExtentCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
        file->SetFileType(kDRFileTypeFile);
        file->SetFileSize(c.fileSize);
        const std::vector<uint8_t> custom = CustomData(c.extents);
        file->SetCustomData(custom.data(), static_cast<int>(custom.size()));
        // Selector -1 asks for the default stream; the next test shows that selector 0 gets none.
        int selector = -1;
        CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(file.Get(), selector));
        ASSERT_TRUE(stream);
        std::vector<uint8_t> expected;
        for (int n : c.expected) {
            const std::vector<uint8_t> piece = n < 0 ? std::vector<uint8_t>(4096, 0) : Pattern(n);
            expected.insert(expected.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(ReadAll(*stream), expected);
    }
}

TEST_F(ApfsFileSystem, ExtentRecordsAreReadWholeOnly)
{
    FileSystemRef fs = Open(kFirstStart / 512);
    ASSERT_TRUE(fs);
    CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    file->SetFileType(kDRFileTypeFile);
    int selector = -1;
    EXPECT_FALSE(CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(file.Get(), selector))) << "no custom data";
    std::vector<uint8_t> custom = CustomData({{0, kPatternBlock, 4096}});
    // The 10 extra bytes do not make a whole 24-byte record, so only the first record counts and
    // the stream holds one pattern block.
    custom.resize(custom.size() + 10, 0xFF);  // a partial second record
    file->SetCustomData(custom.data(), static_cast<int>(custom.size()));
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(file.Get(), selector));
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(*stream), Pattern(0));
    int data = 0;
    EXPECT_FALSE(CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(file.Get(), data))) << "no other data stream";
    EXPECT_FALSE(CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(nullptr, selector)));
}

TEST_F(ApfsFileSystem, ACarvedFileIsReadFromItsPosition)
{
    FileSystemRef fs = Open(kFirstStart / 512);
    ASSERT_TRUE(fs);
    // The position is a device byte offset, the start of block p + 1; 5000 bytes take all of that
    // block and 904 bytes of the next.
    CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(21));
    file->SetFileType(21);
    file->SetFilePositionType(2);
    file->SetFilePosition(kFirstStart + (kPatternBlock + 1) * 4096);
    file->SetFileSize(5000);
    int selector = -1;
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fs->GetStream(file.Get(), selector));
    ASSERT_TRUE(stream);
    std::vector<uint8_t> expected = Pattern(1);
    const std::vector<uint8_t> next = Pattern(2);
    expected.insert(expected.end(), next.begin(), next.begin() + (5000 - 4096));
    EXPECT_EQ(ReadAll(*stream), expected);
}

TEST_F(ApfsFileSystem, FreeClustersRunsWindowsOffsetsAndDistances)
{
    FileSystemRef fs = Open(kFirstStart / 512);
    ASSERT_TRUE(fs);
    // The cast reaches members called on the APFS type itself.
    CDRFileSystemApfs& apfs = *dynamic_cast<CDRFileSystemApfs*>(fs.Get());
    const uint64_t start = kFirstStart;
    const uint64_t c = kPatternBlock;  // c, c + 1 and c + 2 are free
    ASSERT_TRUE(fs->IsCluserFree(c) && fs->IsCluserFree(c + 1) && fs->IsCluserFree(c + 2));

    std::vector<unsigned long long> sectors = {8, 16, 40};
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    // Sectors 8 and 16 are one cluster apart at 8 sectors a cluster, so they join into one run of
    // 16 sectors; 40 stands alone. The call returns the run count and empties its input.
    EXPECT_EQ(apfs.Clusers2ContinueSectors(sectors, runs), 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].startSector, 8u);
    EXPECT_EQ(runs[0].sectorCount, 16u);
    EXPECT_EQ(runs[1].startSector, 40u);
    EXPECT_EQ(runs[1].sectorCount, 8u);
    EXPECT_TRUE(sectors.empty());

    // Mode 1 counts only free clusters: c and c + 1 are free and whole, so 2 × 4096 = 8192.
    EXPECT_EQ(fs->GetDistance(start + c * 4096, start + (c + 2) * 4096, 1), 8192);
    EXPECT_EQ(fs->GetDistance(start + c * 4096 + 10, start + c * 4096 + 100, 1), 90) << "inside one cluster";
    EXPECT_EQ(fs->GetDistance(start + 10, start + 5, 0), -1) << "an end before the start";
    // 4196 bytes from the start of free cluster c fill it and take 100 bytes of c + 1; mode 0 on
    // the next line counts bytes straight on.
    EXPECT_EQ(fs->GetOffsetEnd(start + c * 4096, 4096 + 100, 1), static_cast<long long>(start + (c + 1) * 4096 + 100));
    EXPECT_EQ(fs->GetOffsetEnd(start + c * 4096, 100, 0), static_cast<long long>(start + c * 4096 + 100));
    EXPECT_EQ(fs->GetOffsetEnd(0, 100, 1), -1) << "before the volume";
    // GetNextCluserFree looks past the cluster it is given: from c the answer is c + 1.
    EXPECT_EQ(fs->GetNextCluserFree(c), c + 1);

    unsigned long long found[4] = {};
    // The end is exclusive: c to c + 3 holds three free clusters, each returned as its first
    // device sector.
    EXPECT_EQ(fs->GetFreeClusers(start + c * 4096, start + (c + 3) * 4096, found, 4), 3);
    EXPECT_EQ(found[2], (start + (c + 2) * 4096) / 512);
    EXPECT_EQ(fs->GetFreeClusers(0, 4096, found, 4), -1) << "outside the volume";

    // 1000 bytes into a cluster and 8192 long: three clusters.
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(fs->GetShareMemory(start + c * 4096 + 1000, 8192, 1));
    ASSERT_TRUE(window);
    unsigned long long* clusters = nullptr;
    EXPECT_EQ(window->GetClusers(clusters), 3);
    void* buffer = nullptr;
    ASSERT_EQ(window->GetBuffer(buffer), 8192);
    EXPECT_EQ(std::memcmp(buffer, Pattern(0).data(), 4096), 0) << "read from the first free cluster's start";
    // Mode 0 reads the range as it lies, without choosing free clusters.
    CDRRefPtr<IDRShareMemory> plain =
        CDRRefPtr<IDRShareMemory>::Adopt(fs->GetShareMemory(start + (c + 1) * 4096, 4096, 0));
    ASSERT_TRUE(plain);
    plain->GetBuffer(buffer);
    EXPECT_EQ(std::memcmp(buffer, Pattern(1).data(), 4096), 0);
}

TEST_F(ApfsFileSystem, OffsetsAndDistancesPassOverUsedClusters)
{
    FileSystemRef fs = Open(kFirstStart / 512);
    ASSERT_TRUE(fs);
    // The container's metadata fills its first blocks: f - 2 and f - 1 are used, f and f + 1 free.
    const uint64_t count = fs->GetCountCluser();
    // Starting at 2 keeps f - 2 in range; the loop stops at the first f where two used clusters
    // come before two free ones.
    uint64_t f = 2;
    while (f + 1 < count &&
           !(!fs->IsCluserFree(f - 2) && !fs->IsCluserFree(f - 1) && fs->IsCluserFree(f) && fs->IsCluserFree(f + 1))) {
        ++f;
    }
    // Fails when no such place exists before the last cluster.
    ASSERT_LT(f + 1, count);
    const uint64_t start = kFirstStart;
    // Device byte offset of a position inside a cluster of the first container.
    const auto at = [&](uint64_t cluster, uint64_t bytes) { return start + cluster * 4096 + bytes; };
    struct EndCase {
        const char* why;
        unsigned long long offset;
        long long length;
        unsigned long long expected;
    };
    // Traces: 10 bytes from used f - 2 start at free f and end at f + 10; 4096 bytes from 100 into
    // f take 3996 there and 100 in f + 1; 4096 bytes from the start of f end on its last byte,
    // reported as at(f, 4096).
    const EndCase kEnds[] = {
        {"from a used cluster the run starts at the next free one", at(f - 2, 100), 10, at(f, 10)},
        {"a free first cluster is taken from the offset on", at(f, 100), 4096, at(f + 1, 100)},
        {"ending on the last byte of a cluster", at(f, 0), 4096, at(f, 4096)},
    };
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fs->GetOffsetEnd(c.offset, c.length, 1), static_cast<long long>(c.expected));
    }
    struct DistanceCase {
        const char* why;
        unsigned long long begin;
        unsigned long long end;
        long long expected;
    };
    // Traces: f - 2 and f - 1 add nothing, f adds 4096 and f + 1 the 50 bytes before the end;
    // starting 100 into f gives 3996 + 4096 = 8192 - 100; used f - 1 adds nothing and f adds 300.
    const DistanceCase kDistances[] = {
        {"used clusters count nothing, the last free one up to the end", at(f - 2, 100), at(f + 1, 50), 4096 + 50},
        {"a free first cluster counts from the start on", at(f, 100), at(f + 2, 0), 8192 - 100},
        {"a used first cluster counts nothing", at(f - 1, 100), at(f, 300), 300},
    };
    for (const DistanceCase& c : kDistances) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fs->GetDistance(c.begin, c.end, 1), c.expected);
    }
    EXPECT_EQ(fs->GetNextCluserFree(f - 2), f);
    unsigned long long found[4] = {};
    // Of f - 2 to f + 1, only f and f + 1 are free, and each is returned as its first sector.
    EXPECT_EQ(fs->GetFreeClusers(at(f - 2, 0), at(f + 2, 0), found, 4), 2);
    EXPECT_EQ(found[0], at(f, 0) / 512);
    EXPECT_EQ(found[1], at(f + 1, 0) / 512);
}

TEST_F(ApfsFileSystem, FixedAnswersAndComparison)
{
    FileSystemRef fs = Open(kFirstStart / 512);
    FileSystemRef same = Open(kFirstStart / 512);
    FileSystemRef other = Open(kSecondStart / 512);
    ASSERT_TRUE(fs && same && other);
    CDRFileSystemApfs& apfs = *dynamic_cast<CDRFileSystemApfs*>(fs.Get());
    EXPECT_EQ(fs->GetNextCluser(5), 6u);
    EXPECT_EQ(fs->GetBootSector(nullptr, nullptr, false, nullptr), -1);
    EXPECT_EQ(apfs.IsFileMine(nullptr), 0);
    EXPECT_FALSE(fs->IsCluserBad(3));
    EXPECT_FALSE(fs->IsSectorBad(3));
    EXPECT_EQ(fs->GetRootCluser(), ~0ull);
    // Two opens of the first container compare equal; the second container, a raw file system at
    // the same start, and null do not.
    EXPECT_TRUE(apfs.CompareFileSystem(same.Get()));
    EXPECT_FALSE(apfs.CompareFileSystem(other.Get()));
    FileSystemRef raw = FileSystemRef::Adopt(
        CreateFileSystemRaw(kFileSystemUnknown, m_device.Get(), nullptr, kFirstStart / 512, 0, 0, nullptr, 0));
    EXPECT_FALSE(apfs.CompareFileSystem(raw.Get()));
    EXPECT_FALSE(apfs.CompareFileSystem(nullptr));
}

TEST(ApfsFileSystemAlone, WithoutAContainerEveryClusterIsFreeAndNothingIsLent)
{
    // A zeroed 64 KiB memory device with no container attached; the create call asks for 128
    // sectors from sector 0.
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(64 * 1024, 0));
    FileSystemRef fs =
        FileSystemRef::Adopt(CreateFileSystemApfs(kFileSystemApfs, device.Get(), nullptr, 0, 128, 0, nullptr, 0));
    ASSERT_TRUE(fs);
    EXPECT_TRUE(fs->IsCluserFree(0));
    EXPECT_EQ(fs->GetSectorsPerCluser(), 8) << "4096-byte blocks assumed";
    // Without a container there is nothing to lend: no window, no free-cluster list, no free space
    // and no distance, while every cluster still reads free.
    EXPECT_FALSE(CDRRefPtr<IDRShareMemory>::Adopt(fs->GetShareMemory(0, 4096, 1)));
    unsigned long long found[2];
    EXPECT_EQ(fs->GetFreeClusers(0, 4096, found, 2), -1);
    EXPECT_EQ(fs->GetFreeSpaceSize(), 0u);
    EXPECT_EQ(fs->GetDistance(0, 4096, 1), -1);
    EXPECT_FALSE(CreateFileSystemApfs(kFileSystemApfs, nullptr, nullptr, 0, 0, 0, nullptr, 0));
}

// A container whose volume cannot be read, as an empty container's, has no
// free-space figure: its tile would read "0 B free" with a full bar.
TEST(ApfsFileSystemAlone, AContainerWithoutAVolumeClaimsNoFreeSpace)
{
    CTestFolder folder;
    const std::string image = folder.File("empty.img");
    ASSERT_TRUE(MakeCheckedApfsImage(image, kContainerBytes, "Empty"));
    const uint64_t volume = FirstVolumeBlock(image);
    ASSERT_NE(volume, 0u);
    // Overwriting the container's first volume block with zeros makes its volume unreadable, while
    // the container itself still opens.
    ASSERT_TRUE(WriteApfsBlock(image, volume, std::vector<uint8_t>(kApfsBlockBytes, 0)));
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(image);
    ASSERT_EQ(InitApfsContainer(device.Get(), 0), 0);
    FileSystemRef fs =
        FileSystemRef::Adopt(CreateFileSystemApfs(kFileSystemApfs, device.Get(), nullptr, 0, 0, 0, nullptr, 0));
    ASSERT_TRUE(fs);
    IDRInformation* info = fs->GetPartitionInfo();
    ASSERT_TRUE(info);
    long long sizeBytes = 0;
    // ReadInfoByType returns 0 on success; the size still comes from the container, 128 MiB, while
    // the free-space read must fail.
    EXPECT_EQ(info->ReadInfoByType(kPartitionInfoSizeBytes, kBasicInfoInt64, &sizeBytes, sizeof(sizeBytes)), 0);
    EXPECT_EQ(sizeBytes, static_cast<long long>(kContainerBytes));
    long long freeBytes = -1;
    EXPECT_NE(info->ReadInfoByType(kPartitionInfoFreeSpaceBytes, kBasicInfoInt64, &freeBytes, sizeof(freeBytes)), 0)
        << "free " << freeBytes;
}

}  // namespace
