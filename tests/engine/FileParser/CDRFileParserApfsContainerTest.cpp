/*
 * Tests the APFS container superblock parser. The rating test alters one field of a real
 * superblock at a time. Full scans run over disks holding one or two copies of a container made by
 * mkapfs, and check which containers are attached to the device and what record the volume
 * superblock parser builds. The image is made once per suite in SetUpTestSuite and shared, and the
 * image-based tests skip when it could not be made. A disk of random noise holding one plausible
 * header checks that the bogus container ends without being attached.
 */
#include "FileParser/CDRFileParserApfsContainer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "APFS/ApfsContainerTypes.h"
#include "APFS/IDRApfsContainer.h"
#include "ApfsImage.h"
#include "CParserScanDriver.h"
#include "Device/IDRDevice.h"
#include "DiskImageTools.h"
#include "FileParser/CDRFileParserSuperBlock.h"
#include "PutBytes.h"
#include "StructureScan.h"

namespace NORV {
namespace {

// mkapfs makes no smaller container.
constexpr uint64_t kContainerBytes = 128ull << 20;

CDRRefPtr<CDRFileParserMgr> ApfsRegistry()
{
    return MakeStructureRegistry({
        {"APFSNX", CreateFileParserApfsContainer, "NXSB", 32},
        {"SUPERBLK", CreateFileParserSuperBlock, "APSB", 32},
    });
}

// The containers attached to the disk's device, by start offset.
std::vector<long long> AttachedContainers(IDRFileSystem& disk)
{
    // GetDevice returns a counted pointer, so it is adopted here and released when the function
    // returns.
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(disk.GetDevice());
    // If the device is not an IDRDevice, the cast gives null, the loop does not run and the list
    // comes back empty.
    IDRDevice* device = dynamic_cast<IDRDevice*>(held.Get());
    std::vector<long long> starts;
    long long position = 0;
    int type = 0, group = 0;
    // Walks the device's parser node entries until the call fails, keeping only the start offsets
    // of container entries.
    for (int i = 0; device && device->GetCustomParserNodeIndex(i, position, type, group); ++i) {
        if (type == kApfsContainerNodeType && group == kApfsContainerNodeGroup) starts.push_back(position);
    }
    return starts;
}

class CApfsContainerImage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Heap-allocated so that it outlives all tests; deleted in TearDownTestSuite.
        s_folder = new CTestFolder();
        s_image = s_folder->Path() + "/apfs.img";
        s_made = apfstest::MakeCheckedApfsImage(s_image, kContainerBytes, "Quebec");
    }
    static void TearDownTestSuite() { delete s_folder; }

    void SetUp() override
    {
        if (!s_made) GTEST_SKIP() << "mkapfs or apfsck is missing";
    }

    // Returns a fresh copy of block 0 each time, so each case edits its own bytes.
    static std::vector<uint8_t> Superblock() { return apfstest::ReadApfsBlock(s_image, 0); }

    static CTestFolder* s_folder;
    static std::string s_image;
    static bool s_made;
};

CTestFolder* CApfsContainerImage::s_folder = nullptr;
std::string CApfsContainerImage::s_image;
bool CApfsContainerImage::s_made = false;

TEST_F(CApfsContainerImage, RatesContainerSuperblocks)
{
    struct tagCase {
        const char* why;
        size_t offset;
        uint32_t value;
        int rating;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"as mkapfs wrote it", 36, 4096, 4},
        {"storage bits beside type 1", 24, 0x80000001u, 4},
        {"a volume superblock type", 24, 13, 0},
        {"block size 0", 36, 0, 0},
        {"block size 512", 36, 512, 0},
        {"block size 6144", 36, 6144, 0},
        {"block size 65536", 36, 65536, 4},
        {"no magic", 32, 0x4253584F, 0},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> block = Superblock();
        PutLe32(block, c.offset, c.value);
        // 7 is a marker: rating a superblock must leave the size argument untouched.
        long long size = 7;
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserApfsContainer, 0, "APFSNX");
        EXPECT_EQ(parser->CheckFileFormat(block.data(), static_cast<int>(block.size()), size, 0), c.rating);
        EXPECT_EQ(size, 7);
    }
}

// The scan attaches the container at its start and no other for the
// superblock copies in its checkpoint area; the volume's record spans the
// container and carries its name.
TEST_F(CApfsContainerImage, ScanAttachesTheContainerOnce)
{
    // The container starts at 1 MiB, and the disk ends right after it.
    const uint64_t offset = 1 << 20;
    CDRRefPtr<IDRFileSystem> disk =
        PlaceVolumesOnDiskFile(s_image, {offset}, offset + kContainerBytes, s_folder->File("disk.img"));
    ASSERT_TRUE(disk);
    CDRRefPtr<CDRFileParserMgr> registry = ApfsRegistry();
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();
    EXPECT_EQ(AttachedContainers(*disk), (std::vector<long long>{static_cast<long long>(offset)}));
    EXPECT_GT(CompleteOfType(driver.Structures(), "APFSNX").size(), 0u);

    const std::vector<IDRFileParser*> volumes = CompleteOfType(driver.Structures(), "SUPERBLK");
    ASSERT_EQ(volumes.size(), 1u);
    CDRRefPtr<IDRFileInfo> record = NodeRecord(*NodeOf(*volumes[0]), 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(RecordName(*record), "Quebec");
    // 1 MiB / 512 gives a start sector of 2048, and the record's size is the whole 128 MiB
    // container.
    EXPECT_EQ(RootStartSector(*record), offset / 512);
    EXPECT_EQ(record->GetFileSize(), kContainerBytes);
    EXPECT_EQ(record->GetCustomSize(), 1008);
}

// Two containers on one device: both are attached, and each volume's record
// starts at its own container.
TEST_F(CApfsContainerImage, EveryContainerIsAttached)
{
    const uint64_t first = 1 << 20;
    // A 1 MiB gap follows the first container, so the second starts at 130 MiB, which is sector
    // 266240.
    const uint64_t second = first + kContainerBytes + (1 << 20);
    CDRRefPtr<IDRFileSystem> disk =
        PlaceVolumesOnDiskFile(s_image, {first, second}, second + kContainerBytes, s_folder->File("disk.img"));
    ASSERT_TRUE(disk);
    CDRRefPtr<CDRFileParserMgr> registry = ApfsRegistry();
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();
    EXPECT_EQ(AttachedContainers(*disk),
              (std::vector<long long>{static_cast<long long>(first), static_cast<long long>(second)}));
    std::vector<unsigned long long> starts;
    for (IDRFileParser* volume : CompleteOfType(driver.Structures(), "SUPERBLK")) {
        starts.push_back(RootStartSector(*NodeRecord(*NodeOf(*volume), 0)));
    }
    // The volumes are expected in scan order: the first container's start, then the second's.
    EXPECT_EQ(starts, (std::vector<unsigned long long>{first / 512, second / 512}));
}

// A superblock whose header passes but whose fields are noise, followed by
// noise: the parse ends at once and the scan finishes.
TEST(CDRFileParserApfsContainerTest, BogusSuperblockEndsWithinItsBound)
{
    // A fixed seed makes the noise, and so the test, the same on every run.
    std::mt19937 random(19);
    std::vector<uint8_t> bytes(4 << 20);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const uint64_t at = 1 << 20;
    // These four fields, a type of 1, zero at +28, the magic and a 4096 block size, are enough to
    // pass the rating shown in the table above.
    PutLe32(bytes, at + 24, 1);
    PutLe32(bytes, at + 28, 0);
    std::copy_n("NXSB", 4, bytes.begin() + static_cast<long>(at + 32));
    PutLe32(bytes, at + 36, 4096);
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::move(bytes));
    CDRRefPtr<CDRFileParserMgr> registry = ApfsRegistry();
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();
    EXPECT_TRUE(AttachedContainers(*disk).empty());
    bool reported = false;
    for (const CParserScanDriver::tagReport& report : driver.Reports()) {
        // Only the container report for the planted header at `at` is checked.
        if (report.startOffset != at || report.kind != FILE_PARSER_TYPE_CONTAINER) continue;
        reported = true;
        // The bits under PARSER_STAT_ENDED must show PARSER_STAT_END.
        EXPECT_EQ(report.status & PARSER_STAT_ENDED, PARSER_STAT_END);
    }
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace NORV
