/*
 * Builds a 512-byte compound-file header by hand and checks two things: that
 * CDRCompoundHeaderView::From reads its fields, and that Check names the rule a damaged copy
 * breaks. Every case patches one field of a fresh Header() copy, so no case sees another's damage.
 */
#include "FileParser/CDRCompoundHeaderView.h"

#include <gtest/gtest.h>

#include <vector>

#include "PutBytes.h"

namespace NORV {
namespace {

// Version 3, three FAT sectors at sectors 0, 40 and 41, the directory at 1;
// the header's list goes on with sectors that a larger FAT would use.
std::vector<uint8_t> Header()
{
    std::vector<uint8_t> bytes(512, 0);
    const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, bytes.begin());
    // Version 3 at 0x1A and a sector shift of 9 at 0x1E, so sectors are 1 << 9 = 512 bytes.
    PutLe16(bytes, 0x1A, 3);
    PutLe16(bytes, 0x1E, 9);
    // Three FAT sectors; the directory starts at sector 1 (0x30), and 0x44 holds the first DIFAT
    // sector that FirstDifatSector returns.
    PutLe32(bytes, 0x2C, 3);
    PutLe32(bytes, 0x30, 1);
    PutLe32(bytes, 0x44, 0xFFFFFFFE);
    // Fills all 109 list entries, since 0x4C + 4 * 109 = 512 ends exactly at the header's end; the
    // first three are then overwritten with the real FAT sectors.
    for (uint32_t i = 0; i < 109; ++i) PutLe32(bytes, 0x4C + 4 * i, 100 + i);
    PutLe32(bytes, 0x4C, 0);
    PutLe32(bytes, 0x50, 40);
    PutLe32(bytes, 0x54, 41);
    return bytes;
}

TEST(CDRCompoundHeaderViewTest, ReadsTheFields)
{
    const std::vector<uint8_t> bytes = Header();
    const std::optional<CDRCompoundHeaderView> view = CDRCompoundHeaderView::From(ondisk::ByteSpan(bytes));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->SectorBytes(), 512u);
    EXPECT_EQ(view->FatSectorCount(), 3u);
    EXPECT_EQ(view->HeaderFatSectors(), 3u);
    // Index 2 reads the third list entry, at 0x54.
    EXPECT_EQ(view->FatSector(2), 41u);
    EXPECT_EQ(view->DirectorySector(), 1u);
    EXPECT_EQ(view->FirstDifatSector(), 0xFFFFFFFEu);
}

TEST(CDRCompoundHeaderViewTest, NamesTheRuleADamagedHeaderBreaks)
{
    struct Case {
        const char* why;
        size_t offset;
        size_t width;
        uint64_t value;
        eCompoundHeaderCheck expected;
    };
    // The version-4 row writes six bytes from 0x1A: 04 00 as the version and, at 0x1E, 0C 00 as a
    // shift of 12; so 4096-byte sectors pass with version 4 and fail with version 3.
    const Case cases[] = {
        {"another signature", 7, 1, 0, eCompoundHeaderCheck::NoSignature},
        {"sectors of 1024 bytes", 0x1E, 2, 10, eCompoundHeaderCheck::BadSectorShift},
        {"version 3 with 4096-byte sectors", 0x1E, 2, 12, eCompoundHeaderCheck::BadSectorShift},
        {"version 4 with 4096-byte sectors", 0x1A, 6, 0x000C00000004, eCompoundHeaderCheck::Ok},
        {"no FAT sector", 0x2C, 4, 0, eCompoundHeaderCheck::BadFatCount},
        {"0xFFFFFFFF FAT sectors", 0x2C, 4, 0xFFFFFFFF, eCompoundHeaderCheck::BadFatCount},
        // 4096 FAT sectors of 128 entries map 256 MiB of 512-byte sectors.
        {"more FAT sectors than a file of 256 MiB has", 0x2C, 4, 4097, eCompoundHeaderCheck::BadFatCount},
        {"as many as it has", 0x2C, 4, 4096, eCompoundHeaderCheck::Ok},
        {"a listed FAT sector that is free", 0x54, 4, 0xFFFFFFFF, eCompoundHeaderCheck::BadFatSector},
        {"a listed FAT sector past 256 MiB", 0x50, 4, 1u << 19, eCompoundHeaderCheck::BadFatSector},
        {"a free entry past the FAT sector count", 0x58, 4, 0xFFFFFFFF, eCompoundHeaderCheck::Ok},
    };
    // 1u << 19 sectors of 512 bytes is 256 MiB, the first sector past the bound; 0x58 is the
    // fourth list entry, beyond the count of 3, so a free value there is not looked at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = Header();
        PutLe(bytes, c.offset, c.value, c.width);
        EXPECT_EQ(CDRCompoundHeaderView::Check(ondisk::ByteSpan(bytes)), c.expected);
    }
    // 511 bytes, one short of the 512-byte header, give TooShort.
    const std::vector<uint8_t> cut(511, 0);
    EXPECT_EQ(CDRCompoundHeaderView::Check(ondisk::ByteSpan(cut)), eCompoundHeaderCheck::TooShort);
}

}  // namespace
}  // namespace NORV
