/*
 * Checks the NX superblock view against a hand-built 4096-byte block. MakeSuperblock fills the
 * fields the view reads, one test decodes them through From, and the other overwrites one field at
 * a time to see which eApfsNxSuperblockCheck value Check names. Check and Fields need at least
 * 1384 bytes. Unlike Check, Fields accepts a block that breaks the rules, and reads a zero block
 * size as 4096.
 */
#include "APFS/CDRApfsNxSuperblockView.h"

#include <gtest/gtest.h>

#include <vector>

#include "PutBytes.h"

using namespace NORV;

namespace {

// Every byte not written stays zero, so each change made below breaks exactly one rule of a block
// that otherwise passes Check.
std::vector<uint8_t> MakeSuperblock()
{
    std::vector<uint8_t> bytes(4096, 0);
    PutLe32(bytes, 24, 0x80000001);  // ephemeral container superblock
    bytes[32] = 'N';
    bytes[33] = 'X';
    bytes[34] = 'S';
    bytes[35] = 'B';
    PutLe32(bytes, 36, 4096);
    PutLe64(bytes, 40, 32768);
    // Bit 31 is set, so DescContiguous reports false and DescBlocks reports 0x80000010 without bit
    // 31, that is 16.
    PutLe32(bytes, 104, 0x80000010);  // 16 blocks, not contiguous
    PutLe32(bytes, 108, 0x80000020);
    PutLe64(bytes, 112, 1);
    PutLe32(bytes, 140, 2);
    PutLe64(bytes, 160, 20000);
    PutLe32(bytes, 180, 100);
    // Slot 99 starts at 184 + 8 * 99 = 976 and ends at 984, inside the 1384 bytes Check demands.
    PutLe64(bytes, 184 + 8 * 99, 1026);
    return bytes;
}

TEST(CDRApfsNxSuperblockView, DecodesTheFieldsItReads)
{
    const std::vector<uint8_t> bytes = MakeSuperblock();
    std::optional<CDRApfsNxSuperblockView> view = CDRApfsNxSuperblockView::From(ByteSpan(bytes));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->BlockSize(), 4096u);
    EXPECT_EQ(view->BlockCount(), 32768u);
    EXPECT_FALSE(view->DescContiguous());
    EXPECT_EQ(view->DescBlocks(), 16u) << "bit 31 removed";
    EXPECT_EQ(view->DataBlocks(), 32u);
    EXPECT_EQ(view->DescLength(), 2u);
    EXPECT_EQ(view->OmapOid(), 20000u);
    EXPECT_EQ(view->MaxFileSystems(), 100);
    EXPECT_EQ(view->FsOid(99), 1026u) << "the last slot lies inside the kept 1384 bytes";
}

TEST(CDRApfsNxSuperblockView, NamesTheRuleADamagedSuperblockBreaks)
{
    struct tagCase {
        const char* why;
        size_t offset;
        uint64_t value;
        size_t width;
        eApfsNxSuperblockCheck expected;
    };
    // Each case starts from a valid block, so the expected value names the one rule it breaks:
    // 65536 passes, while 131072 and the non-power-of-two 12288 fail.
    const tagCase kCases[] = {
        {"no magic", 32, 0, 4, eApfsNxSuperblockCheck::BadMagic},
        {"a B-tree node's type", 24, 0x40000002, 4, eApfsNxSuperblockCheck::NotNxSuperblock},
        {"block size 0", 36, 0, 4, eApfsNxSuperblockCheck::BadBlockSize},
        {"block size 2048", 36, 2048, 4, eApfsNxSuperblockCheck::BadBlockSize},
        {"block size 12288, not a power of two", 36, 12288, 4, eApfsNxSuperblockCheck::BadBlockSize},
        {"block size 128 KiB", 36, 131072, 4, eApfsNxSuperblockCheck::BadBlockSize},
        {"block size 64 KiB", 36, 65536, 4, eApfsNxSuperblockCheck::Ok},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = MakeSuperblock();
        PutLe(bytes, c.offset, c.value, c.width);
        EXPECT_EQ(CDRApfsNxSuperblockView::Check(ByteSpan(bytes)), c.expected);
    }
    const std::vector<uint8_t> bytes = MakeSuperblock();
    // 1383 bytes is one short of the 1384 the view keeps, so both Check and Fields refuse it.
    EXPECT_EQ(CDRApfsNxSuperblockView::Check(ByteSpan(bytes.data(), 1383)), eApfsNxSuperblockCheck::TooShort);
    EXPECT_FALSE(CDRApfsNxSuperblockView::Fields(ByteSpan(bytes.data(), 1383)));
    std::vector<uint8_t> zeros(1384, 0);
    std::optional<CDRApfsNxSuperblockView> kept = CDRApfsNxSuperblockView::Fields(ByteSpan(zeros));
    ASSERT_TRUE(kept) << "a kept copy is read whatever it holds";
    EXPECT_EQ(kept->BlockSize(), 4096u) << "0 is read as 4096";
}

}  // namespace
