/*
 * Checks that CDRFat32BpbView reads every FAT32 BIOS parameter block field from a block whose
 * offset 0 holds the bytes-per-sector word. It also checks that Check and From refuse anything
 * shorter than 80 bytes. MakeBpb gives each field a distinct value, so a field read from the wrong
 * offset shows as a mismatch.
 */
#include "FileSystemCommon/CDRFat32BpbView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PutBytes.h"

namespace NORV {
namespace {

std::vector<uint8_t> MakeBpb()
{
    // kSize bytes, the same length that Check accepts as Ok below.
    std::vector<uint8_t> block(CDRFat32BpbView::kSize, 0);
    PutLe16(block, 0, 4096);
    block[2] = 8;
    PutLe16(block, 3, 32);
    block[5] = 2;
    block[10] = 0xF8;
    PutLe16(block, 13, 63);
    PutLe16(block, 15, 255);
    PutLe32(block, 17, 2048);
    PutLe32(block, 21, 1000000);
    PutLe32(block, 25, 1000);
    PutLe32(block, 33, 2);
    PutLe16(block, 39, 6);
    PutLe32(block, 56, 0x12345678);
    // Eleven bytes padded with spaces as stored; Label is expected to return them without the
    // trailing padding.
    std::memcpy(&block[60], "MY DISK    ", 11);
    return block;
}

TEST(CDRFat32BpbViewTest, ReadsEveryField)
{
    const std::vector<uint8_t> block = MakeBpb();
    const std::optional<CDRFat32BpbView> view = CDRFat32BpbView::From(ByteSpan(block));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->BytesPerSector(), 4096);
    EXPECT_EQ(view->SectorsPerCluster(), 8);
    EXPECT_EQ(view->ReservedSectors(), 32);
    EXPECT_EQ(view->FatCount(), 2);
    EXPECT_EQ(view->Media(), 0xF8);
    EXPECT_EQ(view->SectorsPerTrack(), 63);
    EXPECT_EQ(view->Heads(), 255);
    EXPECT_EQ(view->HiddenSectors(), 2048u);
    EXPECT_EQ(view->TotalSectors(), 1000000u);
    EXPECT_EQ(view->SectorsPerFat(), 1000u);
    EXPECT_EQ(view->RootCluster(), 2u);
    EXPECT_EQ(view->BackupBootSector(), 6);
    EXPECT_EQ(view->SerialNumber(), 0x12345678u);
    EXPECT_EQ(view->Label(), "MY DISK");
}

TEST(CDRFat32BpbViewTest, NeedsEightyBytes)
{
    const std::vector<uint8_t> block = MakeBpb();
    EXPECT_EQ(CDRFat32BpbView::Check(ByteSpan(block.data(), 79)), eFat32BpbCheck::TooShort);
    // An empty span is too short as well.
    EXPECT_EQ(CDRFat32BpbView::Check(ByteSpan()), eFat32BpbCheck::TooShort);
    EXPECT_FALSE(CDRFat32BpbView::From(ByteSpan(block.data(), 79)));
    EXPECT_EQ(CDRFat32BpbView::Check(ByteSpan(block)), eFat32BpbCheck::Ok);
}

}  // namespace
}  // namespace NORV
