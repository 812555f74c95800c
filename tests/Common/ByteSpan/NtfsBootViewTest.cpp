/*
 * Checks the NTFS boot view. The view is read from a whole sector and from its kept block, the
 * one-byte cluster and record size fields are decoded and encoded, the size ranges are tested, and
 * CheckVolume reports the first rule a block breaks. BlockOf cuts the block out at the view's own
 * offset and length.
 */
#include "NtfsBootView.h"

#include <gtest/gtest.h>

#include <vector>

#include "BootSectors.h"
#include "PutBytes.h"

namespace ondisk {
namespace {

ByteSpan BlockOf(const std::vector<uint8_t>& boot)
{
    return ByteSpan(boot).Sub(CNtfsBootView::kBlockOffset, CNtfsBootView::kBlockBytes);
}

TEST(NtfsBootView, ReadsEveryFieldOfASectorAndOfItsBlock)
{
    tagNtfsBootShape shape;
    shape.bytesPerSector = 4096;
    shape.sectorsPerCluster = 1;
    shape.totalSectors = 123456789;
    shape.recordSize = 0xF4;
    const std::vector<uint8_t> boot = MakeNtfsBoot(shape);
    for (const std::optional<CNtfsBootView>& view :
         {CNtfsBootView::From(ByteSpan(boot)), CNtfsBootView::FromBlock(BlockOf(boot))}) {
        ASSERT_TRUE(view);
        EXPECT_EQ(view->BytesPerSector(), 4096);
        EXPECT_EQ(view->SectorsPerCluster(), 1u);
        EXPECT_EQ(view->ClusterBytes(), 4096u);
        // Record field 0xF4 is -12 as a signed byte, giving a record of 2^12 = 4096 bytes.
        EXPECT_EQ(view->RecordBytes(), 4096u);
        EXPECT_EQ(view->Media(), 0xF8);
        EXPECT_EQ(view->SectorsPerTrack(), 63);
        EXPECT_EQ(view->Heads(), 255);
        EXPECT_TRUE(view->HasExtendedSignature());
        EXPECT_EQ(view->TotalSectors(), 123456789u);
        EXPECT_EQ(view->MftCluster(), 4u);
        EXPECT_EQ(view->MirrorCluster(), 2047u);
        EXPECT_EQ(view->IndexRecordSizeField(), 1u);
        EXPECT_EQ(view->SerialNumber(), 0x1122334455667788ull);
    }
}

// The two size bytes as formatters write them, both ways.
TEST(NtfsBootView, SizeFieldsDecodeAndEncode)
{
    struct Case {
        const char* why;
        uint8_t clusterField;
        uint8_t recordField;
        uint32_t sectorsPerCluster;  // on 512-byte sectors
        uint64_t recordBytes;
    };
    // A cluster byte from 1 to 128 counts sectors directly; from 0xF4 to 0xF8 it is a negative
    // power, so 0xF8 (-8) means 2^8 = 256 sectors. A positive record byte counts clusters: 2
    // clusters of 1 sector of 512 bytes make 1024 bytes. 3 is not a power of two, and 0xF3 (-13)
    // would mean 2^13, past 2^12, so both give 0.
    const Case kCases[] = {
        {"8 sectors, records of 2^10 bytes", 8, 0xF6, 8, 1024},
        {"128 sectors, records of 2^12 bytes", 128, 0xF4, 128, 4096},
        {"2^8 sectors (128 KiB) as 0xF8", 0xF8, 0xF6, 256, 1024},
        {"2^12 sectors (2 MiB) as 0xF4", 0xF4, 0xF6, 4096, 1024},
        {"records of 2 clusters of 1 sector", 1, 2, 1, 1024},
        {"3 sectors: no size", 3, 0xF6, 0, 1024},
        {"0xF3: no size", 0xF3, 0xF6, 0, 1024},
        {"records of 0 clusters: no size", 8, 0, 8, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = MakeNtfsBoot();
        boot[13] = c.clusterField;
        boot[64] = c.recordField;
        const CNtfsBootView view = *CNtfsBootView::FromBlock(BlockOf(boot));
        EXPECT_EQ(view.SectorsPerCluster(), c.sectorsPerCluster);
        EXPECT_EQ(view.RecordBytes(), c.recordBytes);
        // A byte that decodes to no size has no encoding to compare against.
        if (c.sectorsPerCluster != 0) {
            EXPECT_EQ(CNtfsBootView::SectorsPerClusterField(c.sectorsPerCluster), c.clusterField);
        }
    }
    EXPECT_EQ(CNtfsBootView::RecordSizeField(1024), 0xF6u);
    EXPECT_EQ(CNtfsBootView::RecordSizeField(4096), 0xF4u);
    // With no size given, RecordSizeField falls back to 0xF6, records of 1024 bytes.
    EXPECT_EQ(CNtfsBootView::RecordSizeField(0), 0xF6u) << "no size: the usual one";
    EXPECT_EQ(CNtfsBootView::SectorsPerClusterField(3), 0);
    EXPECT_EQ(CNtfsBootView::SectorsPerClusterField(8192), 0) << "past 2^12 sectors";
}

TEST(NtfsBootView, SizesInRange)
{
    struct Case {
        const char* why;
        uint64_t value;
        bool sectorBytes;
        bool clusterBytes;
        bool recordBytes;
    };
    // Among these cases, sectors pass from 512 to 4096 bytes, records pass only at 1024 and 4096
    // bytes, and clusters pass from 256 bytes up to 2 MiB but not at 4 MiB.
    const Case kCases[] = {
        {"0", 0, false, false, false},
        {"256", 256, false, true, false},
        {"512", 512, true, true, false},
        {"1024", 1024, true, true, true},
        {"3072: not a power of two", 3072, false, true, false},
        {"4096", 4096, true, true, true},
        {"8192", 8192, false, true, false},
        {"2 MiB", 2u << 20, false, true, false},
        {"4 MiB: clusters above 2 MiB", 4u << 20, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CNtfsBootView::IsSectorBytes(static_cast<uint32_t>(c.value)), c.sectorBytes);
        EXPECT_EQ(CNtfsBootView::IsClusterBytes(c.value), c.clusterBytes);
        EXPECT_EQ(CNtfsBootView::IsRecordBytes(c.value), c.recordBytes);
    }
}

// The engine's check of a kept block: the sizes and the $MFT inside the
// volume; no signature, no name.
TEST(NtfsBootView, CheckVolumeNamesTheRuleABlockBreaks)
{
    struct Case {
        const char* why;
        size_t offset;  // in the boot sector
        size_t width;   // 0 leaves the sound copy
        uint64_t value;
        eNtfsBootCheck expected;
    };
    // Each case writes one little-endian value over the sound sector; a width of 0 writes nothing.
    // The offsets follow the case names: 11 is the sector size, 13 the cluster byte, 64 the record
    // byte and 48 the $MFT cluster.
    const Case kCases[] = {
        {"sound", 0, 0, 0, eNtfsBootCheck::Ok},
        {"without its name: the block holds none", 3, 8, 0, eNtfsBootCheck::Ok},
        {"sector of 256 bytes", 11, 2, 256, eNtfsBootCheck::BadSectorSize},
        {"sector of 8 KiB", 11, 2, 8192, eNtfsBootCheck::BadSectorSize},
        {"cluster of 3 sectors", 13, 1, 3, eNtfsBootCheck::BadClusterSize},
        {"cluster size byte that names no size", 13, 1, 0xF3, eNtfsBootCheck::BadClusterSize},
        {"records of 512 bytes", 64, 1, 0xF7, eNtfsBootCheck::BadRecordSize},
        {"$MFT at the volume's last cluster", 48, 8, 32767 / 8 - 1, eNtfsBootCheck::Ok},
        {"$MFT past the volume", 48, 8, 32767 / 8, eNtfsBootCheck::MftPastEnd},
        {"largest $MFT cluster", 48, 8, ~0ull, eNtfsBootCheck::MftPastEnd},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = MakeNtfsBoot();
        PutLe(boot, c.offset, c.value, c.width);
        EXPECT_EQ(CNtfsBootView::CheckVolume(BlockOf(boot)), c.expected);
    }
    const std::vector<uint8_t> boot = MakeNtfsBoot();
    EXPECT_EQ(CNtfsBootView::CheckVolume(BlockOf(boot).Sub(0, 79)), eNtfsBootCheck::TooShort);
    EXPECT_FALSE(CNtfsBootView::FromBlock(BlockOf(boot).Sub(0, 79)));
    // Check reads a whole sector, so both 511 bytes and an empty span are too short.
    EXPECT_EQ(CNtfsBootView::Check(ByteSpan(boot.data(), 511)), eNtfsBootCheck::TooShort);
    EXPECT_EQ(CNtfsBootView::Check(ByteSpan()), eNtfsBootCheck::TooShort);
}

}  // namespace
}  // namespace ondisk
