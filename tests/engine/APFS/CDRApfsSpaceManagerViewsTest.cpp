// The small readers the space manager and the checkpoint reader rely on:
// where each stops trusting a count or an offset.
#include <gtest/gtest.h>

#include <vector>

#include "APFS/CDRApfsCheckpointMapView.h"
#include "APFS/CDRApfsChunkInfoView.h"
#include "APFS/CDRApfsSpacemanView.h"
#include "APFS/CDRApfsVolumeSuperblockView.h"
#include "PutBytes.h"

using namespace NORV;

namespace {

TEST(CDRApfsChunkInfoView, GivesOnlyEntriesBelowItsCountThatLieInTheBlock)
{
    std::vector<uint8_t> block(4096, 0);
    PutLe32(block, 36, 2);
    PutLe64(block, 40 + 32 + 8, 32768);
    PutLe64(block, 40 + 32 + 24, 777);
    std::optional<CDRApfsChunkInfoView> view = CDRApfsChunkInfoView::From(ByteSpan(block));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->Entry(1));
    EXPECT_EQ(view->Entry(1)->firstBlock, 32768u);
    EXPECT_EQ(view->Entry(1)->bitmapBlock, 777u);
    EXPECT_FALSE(view->Entry(2)) << "past the count";
    // With the count at its maximum, the block bounds the entries: (4096 - 40) / 32 gives 126
    // entries, indices 0 to 125.
    PutLe32(block, 36, 0xFFFFFFFF);
    view = CDRApfsChunkInfoView::From(ByteSpan(block));
    EXPECT_TRUE(view->Entry(125)) << "the last entry a block holds";
    EXPECT_FALSE(view->Entry(126)) << "a count past the block";
    // Entries begin at offset 40, so 39 bytes cannot hold the header and count.
    EXPECT_EQ(CDRApfsChunkInfoView::Check(ByteSpan(block.data(), 39)), eApfsChunkInfoCheck::TooShort);
}

TEST(CDRApfsSpacemanView, ReadsChunkInfoAddressesOnlyInsideTheCopy)
{
    std::vector<uint8_t> copy(4096, 0);
    // Offset 80 holds where the address array starts in the copy; address 1 then sits at 384 + 8 =
    // 392.
    PutLe32(copy, 80, 384);
    PutLe64(copy, 384 + 8, 21017);
    std::optional<CDRApfsSpacemanView> view = CDRApfsSpacemanView::From(ByteSpan(copy));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->CibAddress(1), std::optional<uint64_t>(21017));
    // (4096 - 384) / 8 = 464 addresses fit, so index 463 is the last one read.
    EXPECT_TRUE(view->CibAddress((4096 - 384) / 8 - 1)) << "the last address in the copy";
    EXPECT_FALSE(view->CibAddress((4096 - 384) / 8));
    // 2^61 * 8 = 2^64, which wraps to 0 in 64 bits; that must not be read as offset 384.
    EXPECT_FALSE(view->CibAddress(uint64_t{1} << 61)) << "an index whose offset would wrap";
    PutLe32(copy, 80, 0xFFFFFFF8);
    EXPECT_FALSE(CDRApfsSpacemanView::From(ByteSpan(copy))->CibAddress(0));
    // Check needs at least 2520 bytes of the copy.
    EXPECT_EQ(CDRApfsSpacemanView::Check(ByteSpan(copy.data(), 2519)), eApfsSpacemanCheck::TooShort);
}

TEST(CDRApfsCheckpointMapView, HoldsWhatItsBlockCanHold)
{
    std::vector<uint8_t> block(4096, 0);
    PutLe32(block, 36, 200);
    // Mapping 100 begins at 40 + 40 * 100 = 4040 and its last field ends at 4080, inside the
    // block.
    PutLe64(block, 40 + 40 * 100 + 24, 1024);
    PutLe64(block, 40 + 40 * 100 + 32, 66);
    std::optional<CDRApfsCheckpointMapView> view = CDRApfsCheckpointMapView::From(ByteSpan(block));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Count(), 200u);
    // Count gives the stored 200 unchanged, while Capacity is (4096 - 40) / 40 = 101.
    EXPECT_EQ(view->Capacity(), 101u);
    EXPECT_EQ(view->Mapping(100).cpm_oid, 1024u);
    EXPECT_EQ(view->Mapping(100).cpm_paddr, 66u);
}

TEST(CDRApfsVolumeSuperblockView, NamesTheRuleAndReadsTheName)
{
    std::vector<uint8_t> bytes(984, 0);
    bytes[32] = 'A';
    bytes[33] = 'P';
    bytes[34] = 'S';
    bytes[35] = 'B';
    // Offsets 704 to 960 are the 256-byte name field; with no zero inside it, VolumeName stops at
    // the field's end.
    std::fill(bytes.begin() + 704, bytes.begin() + 960, 'x');  // a name without its zero
    std::optional<CDRApfsVolumeSuperblockView> view = CDRApfsVolumeSuperblockView::From(ByteSpan(bytes));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->VolumeName(), std::string(256, 'x')) << "cut at its field's end";
    // 983 bytes is one short of the 984 Check requires.
    EXPECT_EQ(CDRApfsVolumeSuperblockView::Check(ByteSpan(bytes.data(), 983)), eApfsVolumeSuperblockCheck::TooShort);
    bytes[32] = 'N';
    EXPECT_EQ(CDRApfsVolumeSuperblockView::Check(ByteSpan(bytes)), eApfsVolumeSuperblockCheck::BadMagic);
}

}  // namespace
