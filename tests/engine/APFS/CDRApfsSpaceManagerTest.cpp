/*
 * Runs the space manager against a real APFS image built once per suite, with 40960 blocks of 4096
 * bytes in two chunks, and gives the second chunk a patterned bitmap. Each test opens a fresh
 * device, container and space manager, and compares IsBlockFree and GetBitMap with the on-disk
 * bitmaps. Later tests hand in a copy of the space manager block through SetSpaceManPhy, or damage
 * that copy.
 */
#include "APFS/CDRApfsSpaceManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApfsImage.h"
#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "ImageFileDevice.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

// 160 MiB / 4096 = 40960 blocks: chunk 0 covers blocks 0 to 32767 and chunk 1 the remaining 8192.
constexpr uint64_t kImageBytes = 160ull << 20;  // 40960 blocks
// A 4096-byte bitmap block holds 32768 bits, one per block, so this is also the first block of
// chunk 1.
constexpr uint64_t kChunkBlocks = 8 * 4096;     // one bitmap block's bits
constexpr uint64_t kSecondBitmapBlock = 30000;

class ApfsSpaceManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<CTestFolder>();
        s_image = s_folder->File("apfs.img");
        // The result is kept rather than asserted here, so SetUp fails every test that would run
        // on a half-made image.
        s_made = MakeCheckedApfsImage(s_image, kImageBytes, "Lima") && GiveSecondChunkABitmap();
    }

    // mkapfs leaves the second chunk without a bitmap block (wholly free):
    // give it one, in a free block of the first chunk, with some blocks in use.
    static bool GiveSecondChunkABitmap()
    {
        const uint64_t cibBlock = ChunkInfoBlock(s_image, 1);
        std::vector<uint8_t> cib = ReadApfsBlock(s_image, cibBlock);
        std::vector<uint8_t> bitmap(4096, 0);
        // Byte i holds (i * 37 + 11) mod 256: byte 0 is 11, binary 00001011, so blocks 32768,
        // 32769 and 32771 are in use and 32770 is free.
        for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i * 37 + 11);
        // Entries start at offset 40 and are 32 bytes long, so entry 1's bitmap address lies at 40
        // + 32 + 24 = 96.
        PutLe64(cib, 40 + 32 * 1 + 24, kSecondBitmapBlock);  // chunk_info_t 1: ci_bitmap_addr
        // The block must be free in chunk 0 (byte 30000 / 8 = 3750 is zero) or nothing is written;
        // the bitmap is written before the chunk-info block points at it.
        return ChunkBitmap(s_image, 0)[kSecondBitmapBlock / 8] == 0 &&
               WriteApfsBlock(s_image, kSecondBitmapBlock, bitmap) && WriteApfsBlock(s_image, cibBlock, cib);
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_made);
        m_device = MakeImageFileDevice(s_image);
        ASSERT_EQ(InitApfsContainer(m_device.Get(), 0), 0);
        m_container = CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainer(m_device.Get(), 0));
        ASSERT_TRUE(m_container);
        m_spaceManager = CDRRefPtr<IDRApfsSpaceManager>::Adopt(m_container->GetApfsSpaceManager());
        ASSERT_TRUE(m_spaceManager);
    }

    // Bits are read least significant first: d = 10 reads bit 2 of byte 1.
    static bool BitSet(const std::vector<uint8_t>& bitmap, uint64_t d) { return (bitmap[d / 8] >> (d % 8)) & 1; }

    static std::unique_ptr<CTestFolder> s_folder;
    static std::string s_image;
    static bool s_made;
    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRApfsContainer> m_container;
    CDRRefPtr<IDRApfsSpaceManager> m_spaceManager;
};
std::unique_ptr<CTestFolder> ApfsSpaceManager::s_folder;
std::string ApfsSpaceManager::s_image;
bool ApfsSpaceManager::s_made = false;

TEST_F(ApfsSpaceManager, IsBlockFreeAgreesWithTheChunkBitmapsAcrossTheChunkBoundary)
{
    const std::vector<uint8_t> chunks[] = {ChunkBitmap(s_image, 0), ChunkBitmap(s_image, 1)};
    uint64_t allocated = 0;
    // Every block of the container, in order and then around the boundary
    // backwards, so the cached chunk is swapped in both directions.
    for (uint64_t block = 0; block < 40960; ++block) {
        const bool set = BitSet(chunks[block / kChunkBlocks], block % kChunkBlocks);
        allocated += set;
        ASSERT_EQ(m_spaceManager->IsBlockFree(static_cast<int64_t>(block)), !set) << "block " << block;
    }
    // Walks from 32776 down to 32753, crossing back from chunk 1 into chunk 0; the bound keeps the
    // unsigned counter from going below zero.
    for (uint64_t block = kChunkBlocks + 8; block + 16 > kChunkBlocks; --block)
        ASSERT_EQ(m_spaceManager->IsBlockFree(static_cast<int64_t>(block)),
                  !BitSet(chunks[block / kChunkBlocks], block % kChunkBlocks))
            << "block " << block;
    EXPECT_GT(allocated, 0u);
    EXPECT_LT(allocated, 40960u);
    EXPECT_FALSE(m_spaceManager->IsBlockFree(static_cast<int64_t>(SpacemanBlock(s_image))));
    EXPECT_TRUE(m_spaceManager->IsBlockFree(-1)) << "what cannot be asked counts as free";
    EXPECT_TRUE(m_spaceManager->IsBlockFree(3 * static_cast<int64_t>(kChunkBlocks))) << "a chunk past the container";
}

TEST_F(ApfsSpaceManager, GetBitMapContinuesInTheNextChunk)
{
    const std::vector<uint8_t> first = ChunkBitmap(s_image, 0), second = ChunkBitmap(s_image, 1);
    // Block 32720's bit lies in byte 4090 of the first chunk's bitmap.
    std::vector<uint8_t> out(10, 0xEE);
    // The argument is a byte offset: block 32720's bit is in byte 4090, so 6 bytes come from chunk
    // 0 and 4 from the start of chunk 1.
    EXPECT_EQ(m_spaceManager->GetBitMap(32720ull * 4096, out.data(), 10), 10);
    std::vector<uint8_t> expected(first.begin() + 4090, first.end());
    expected.insert(expected.end(), second.begin(), second.begin() + 4);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(m_spaceManager->GetBitMap(0, nullptr, 10), -1);
    EXPECT_EQ(m_spaceManager->GetBitMap(0, out.data(), 0), -1);
}

TEST_F(ApfsSpaceManager, ASpaceManagerHandedInIsUsedWithoutTheCheckpoint)
{
    CDRRefPtr<IDRApfsSpaceManager> handed =
        CDRRefPtr<IDRApfsSpaceManager>::Adopt(CreateApfsSpaceManager(m_container.Get()));
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->IsBlockFree(0)) << "no checkpoint, nothing handed in: free";
    std::vector<uint8_t> block = ReadApfsBlock(s_image, SpacemanBlock(s_image));
    apfs_spaceman_phys object;
    std::memcpy(object.bytes, block.data(), sizeof(object.bytes));
    handed->SetSpaceManPhy(&object);
    apfs_spaceman_phys other;
    std::memset(other.bytes, 0, sizeof(other.bytes));
    handed->SetSpaceManPhy(&other);
    apfs_spaceman_phys held;
    ASSERT_TRUE(handed->GetSpaceManPhy(held));
    EXPECT_EQ(std::memcmp(held.bytes, object.bytes, sizeof(held.bytes)), 0) << "the second is ignored";
    // Block 1 shares chunk 0 with block 0, whose lookup failed before the copy arrived; that
    // result is kept for the chunk.
    EXPECT_TRUE(handed->IsBlockFree(1)) << "block 0's span failed before the copy came and stays free";
    // Block 32768 opens chunk 1 and is looked up through the copy; bit 0 of the patterned byte 11
    // is set, so it is in use.
    EXPECT_FALSE(handed->IsBlockFree(static_cast<int64_t>(kChunkBlocks))) << "a new span is read from the copy";

    CDRRefPtr<IDRApfsSpaceManager> fresh =
        CDRRefPtr<IDRApfsSpaceManager>::Adopt(CreateApfsSpaceManager(m_container.Get()));
    fresh->SetSpaceManPhy(&object);
    EXPECT_FALSE(fresh->IsBlockFree(0));
    EXPECT_TRUE(fresh->IsBlockInIP(static_cast<int64_t>(ReadLe64(ByteSpan(block), 176))));
    int64_t next = 0;
    EXPECT_EQ(fresh->GetBitMapFromIP(-5, nullptr, 0, next), -1);
}

TEST_F(ApfsSpaceManager, EveryBlockIsFreeWhenTheBitmapsCannotBeRead)
{
    struct tagDamage {
        const char* why;
        size_t offset;
        uint64_t value;
        size_t width;
    };
    // Each case breaks one field of a valid copy; whatever the damage, the manager answers free
    // and GetBitMap returns -1.
    const tagDamage kCases[] = {
        {"another block size", 32, 8192, 4},
        {"no blocks per chunk", 36, 0, 4},
        {"no chunks per chunk-info block", 40, 0, 4},
        {"address array outside the copy", 80, 5000, 4},
    };
    const std::vector<uint8_t> block = ReadApfsBlock(s_image, SpacemanBlock(s_image));
    for (const tagDamage& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> damaged = block;
        PutLe(damaged, c.offset, c.value, c.width);
        apfs_spaceman_phys object;
        std::memcpy(object.bytes, damaged.data(), sizeof(object.bytes));
        CDRRefPtr<IDRApfsSpaceManager> spaceManager =
            CDRRefPtr<IDRApfsSpaceManager>::Adopt(CreateApfsSpaceManager(m_container.Get()));
        spaceManager->SetSpaceManPhy(&object);
        EXPECT_TRUE(spaceManager->IsBlockFree(0));
        uint8_t out[4];
        EXPECT_EQ(spaceManager->GetBitMap(0, out, 4), -1);
    }
    CDRRefPtr<IDRApfsSpaceManager> orphan = CDRRefPtr<IDRApfsSpaceManager>::Adopt(CreateApfsSpaceManager(nullptr));
    EXPECT_TRUE(orphan->IsBlockFree(0)) << "no container";
    EXPECT_EQ(orphan->CreateSpaceManPhy(), -1);
}

}  // namespace
