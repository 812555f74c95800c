/*
 * Tests the APFS volume superblock parser against a volume block taken from a real image that
 * mkapfs builds and apfsck checks, once for the whole suite. Each test copies that block, patches
 * one field and feeds it to the parser. The object type word decides the rating, and the name
 * bytes decide the record's name. A full scan of a disk holding the container plus a stale copy of
 * the block must still report a single volume. When the image could not be made, every test is
 * skipped rather than failed.
 */
#include "FileParser/CDRFileParserSuperBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApfsImage.h"
#include "CParserScanDriver.h"
#include "DiskImageTools.h"
#include "FileParser/CDRFileParserApfsContainer.h"
#include "PutBytes.h"
#include "StructureScan.h"

namespace NORV {
namespace {

// mkapfs makes no smaller container.
constexpr uint64_t kContainerBytes = 128ull << 20;

class CApfsVolumeImage : public ::testing::Test {
protected:
    // Runs once before the suite's tests; s_made records whether the image was both made and
    // checked, so that SetUp can skip each test when it was not.
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        s_image = s_folder->Path() + "/apfs.img";
        s_made = apfstest::MakeCheckedApfsImage(s_image, kContainerBytes, "Romeo");
    }
    static void TearDownTestSuite() { delete s_folder; }

    void SetUp() override
    {
        if (!s_made) GTEST_SKIP() << "mkapfs or apfsck is missing";
    }

    // Each call rereads the first volume superblock from the image, so every case starts from an
    // unpatched copy.
    static std::vector<uint8_t> VolumeBlock()
    {
        return apfstest::ReadApfsBlock(s_image, apfstest::FirstVolumeBlock(s_image));
    }

    static CTestFolder* s_folder;
    static std::string s_image;
    static bool s_made;
};

CTestFolder* CApfsVolumeImage::s_folder = nullptr;
std::string CApfsVolumeImage::s_image;
bool CApfsVolumeImage::s_made = false;

TEST_F(CApfsVolumeImage, RatesVirtualVolumeSuperblocks)
{
    struct tagCase {
        const char* why;
        uint32_t type;
        int rating;
    };
    // The type word at byte 24 is rewritten per case: only plain type 13, with or without bits
    // 16-29 set, rates 4; the physical or ephemeral high bits, or another type, rate 0.
    const tagCase kCases[] = {
        {"type 13", 13, 4},
        {"type 13 with a flag in bits 16-29", 0x0001000D, 4},
        {"physical", 0x4000000D, 0},
        {"ephemeral", 0x8000000D, 0},
        {"a container superblock", 1, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> block = VolumeBlock();
        PutLe32(block, 24, c.type);
        long long size = 0;
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserSuperBlock, 0, "SUPERBLK");
        EXPECT_EQ(parser->CheckFileFormat(block.data(), static_cast<int>(block.size()), size, 0), c.rating);
    }
}

TEST_F(CApfsVolumeImage, NamesTheRecordAfterTheVolume)
{
    struct tagCase {
        const char* why;
        std::string name;
        std::string expected;
    };
    const tagCase kCases[] = {
        {"no name", std::string(), "APFS"},
        {"255 characters", std::string(255, 'n'), std::string(255, 'n')},
        {"256 bytes without a zero", std::string(256, 'm'), std::string(256, 'm')},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> block = VolumeBlock();
        // Bytes 704 to 959 hold the volume name; they are cleared before the name is copied in, so
        // a shorter name ends at a zero.
        std::fill(block.begin() + 704, block.begin() + 960, 0);
        std::copy(c.name.begin(), c.name.end(), block.begin() + 704);
        // Padded to 8192 bytes and offered at sector 80 (80 × 512 = 40960, the parser's offset),
        // which the node reports back as its index.
        block.resize(8192, 0);
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserSuperBlock, 40960, "SUPERBLK");
        ASSERT_EQ(RateAndParse(*parser, *MakeWindow(block, 80, 512), 40960),
                  PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
        CDRRefPtr<IDRFileInfo> record = NodeRecord(*NodeOf(*parser), 0);
        ASSERT_TRUE(record);
        EXPECT_EQ(RecordName(*record), c.expected);
        EXPECT_EQ(RootStartSector(*record), 0u) << "no container: from the device's start";
        EXPECT_EQ(NodeOf(*parser)->GetNodeIndex(), 80u);
        EXPECT_EQ(NodeOf(*parser)->GetUsedStat(), 0);
    }
}

// A stale copy of the volume superblock inside the container (same index
// and identity, another block) yields no second volume.
TEST_F(CApfsVolumeImage, CopyOfARegisteredVolumeYieldsNothing)
{
    const uint64_t offset = 1 << 20;
    const std::string path = s_folder->File("disk.img");
    CDRRefPtr<IDRFileSystem> disk = PlaceVolumesOnDiskFile(s_image, {offset}, offset + kContainerBytes, path);
    // The copy lands 1 MiB before the container's end, at byte 128 MiB, inside the container that
    // spans bytes 1 MiB to 129 MiB.
    const uint64_t copyAt = offset + kContainerBytes - (1 << 20);
    ASSERT_TRUE(disk && WriteFileBytes(path, copyAt, VolumeBlock()));
    // Both tags sit at byte 32 of a block, so the scan meets the container and every volume
    // superblock, the copy included.
    CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry({
        {"APFSNX", CreateFileParserApfsContainer, "NXSB", 32},
        {"SUPERBLK", CreateFileParserSuperBlock, "APSB", 32},
    });
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();
    const std::vector<IDRFileParser*> volumes = CompleteOfType(driver.Structures(), "SUPERBLK");
    ASSERT_EQ(volumes.size(), 1u);
    // The one volume kept must be the registered one, not the block written at copyAt.
    EXPECT_NE(NodeOf(*volumes[0])->GetNodePosition(), copyAt);
    EXPECT_EQ(RecordName(*NodeRecord(*NodeOf(*volumes[0]), 0)), "Romeo");
}

}  // namespace
}  // namespace NORV
