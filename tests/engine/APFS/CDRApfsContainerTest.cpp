/*
 * Checks the APFS container reader against one image that mkapfs builds in a temporary folder. The
 * suite makes the image once, and each test opens it through an image-file device. Tests that
 * change blocks do it through CPatch, which writes the original blocks back when it leaves scope,
 * so later tests see the unchanged image. The cases cover how volumes, the space manager and the
 * checkpoint map are found, and which superblock among block 0 and the descriptor area is kept.
 * They also cover which malformed superblocks are refused, how containers at several device
 * offsets are looked up, and how volume records are filed into the slots of an empty container.
 */
#include "APFS/CDRApfsContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "APFS/IDRApfsCheckPoint.h"
#include "ApfsImage.h"
#include "ApfsNodeBuilder.h"
#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "ImageFileDevice.h"
#include "MemoryDevice.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

using ContainerRef = CDRRefPtr<IDRApfsContainer>;

// The refusal cases count against this size: 167772160 / 4096 = 40960, so block 40960 is the first
// one past the end.
constexpr uint64_t kImageBytes = 160ull << 20;  // 40960 blocks: two space-manager chunks

// nx_superblock_t fields the cases patch.
constexpr size_t kXid = 16;
// Byte offsets into block 0. Values there are read and written little-endian through the ReadLe
// and PutLe helpers, and kDescBase holds the first block of the checkpoint descriptor area.
constexpr size_t kBlockSize = 36;
constexpr size_t kBlockCount = 40;
constexpr size_t kUuid = 72;
constexpr size_t kDescBase = 112;
constexpr size_t kOmapOid = 160;

// One mkapfs container for the whole suite; each test puts back what it patches.
class ApfsContainer : public ::testing::Test {
protected:
    // If building the image fails, s_made stays false, and each test's SetUp stops at its
    // assertion before it reads a missing file.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<CTestFolder>();
        s_image = s_folder->File("apfs.img");
        s_made = MakeCheckedApfsImage(s_image, kImageBytes, "Kilo");
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override { ASSERT_TRUE(s_made); }

    // Opens the image and builds its container at byte 0.
    ContainerRef Open(CDRRefPtr<IDRDevice>& device, int expected = 0)
    {
        // The caller keeps the device in its own reference while it uses the container. When
        // expected is -1, InitApfsContainer must refuse the image, and the container returned is
        // then null.
        device = MakeImageFileDevice(s_image);
        EXPECT_EQ(InitApfsContainer(device.Get(), 0), expected);
        return ContainerRef::Adopt(GetApfsContainer(device.Get(), 0));
    }

    // Reads the xid from the object header of the superblock the container kept, so a test can
    // tell which candidate won.
    static int64_t KeptXid(IDRApfsContainer& container)
    {
        apfs_obj_phys header;
        container.GetNxSuperBlockPhyObj(header);
        return static_cast<int64_t>(header.o_xid);
    }
    // Returns the 16 UUID bytes of the kept superblock. The choice test marks a copy by flipping
    // one of these bytes, which makes the winner visible here.
    static std::vector<uint8_t> KeptUuid(IDRApfsContainer& container)
    {
        apfs_nx_superblock superblock;
        container.GetNxSuperBlock(superblock);
        return std::vector<uint8_t>(superblock.bytes + kUuid, superblock.bytes + kUuid + 16);
    }

    static std::unique_ptr<CTestFolder> s_folder;
    static std::string s_image;
    static bool s_made;
};
std::unique_ptr<CTestFolder> ApfsContainer::s_folder;
std::string ApfsContainer::s_image;
bool ApfsContainer::s_made = false;

// Writes blocks for the life of the object and puts the originals back.
class CPatch {
public:
    CPatch(const std::string& image) : m_image(image) {}
    ~CPatch()
    {
        // Restores blocks in reverse order, so a block that was Put twice ends with the bytes it
        // had before the first Put.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) WriteApfsBlock(m_image, it->first, it->second);
    }
    void Put(uint64_t block, const std::vector<uint8_t>& bytes)
    {
        // The original is saved before the write, so the destructor still restores it if the write
        // assertion fails and the test returns early.
        m_saved.push_back({block, ReadApfsBlock(m_image, block)});
        ASSERT_TRUE(WriteApfsBlock(m_image, block, bytes));
    }

private:
    std::string m_image;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> m_saved;
};

TEST_F(ApfsContainer, FindsTheObjectMapSpaceManagerAndVolumeOfAnImageMadeByMkapfs)
{
    CDRRefPtr<IDRDevice> device;
    ContainerRef container = Open(device);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetBlockSize(), 4096);
    EXPECT_EQ(container->GetFsStartOffset(), 0u);
    EXPECT_EQ(container->GetDeviceSize(), kImageBytes);
    // The fresh image has no newer superblock copy, so the kept xid must equal block 0's.
    EXPECT_EQ(KeptXid(*container), ReadLe64(ByteSpan(ReadApfsBlock(s_image, 0)), kXid));

    const uint64_t volumeBlock = FirstVolumeBlock(s_image);
    ASSERT_GT(volumeBlock, 0u);
    EXPECT_EQ(container->GetVolSuperBlockAddr(0), static_cast<int64_t>(volumeBlock));
    EXPECT_EQ(container->GetVolSuperBlockAddr(1), -1) << "mkapfs uses one slot";
    // Slots run from 0 to 99, so slot 100 is outside the range and gives -1.
    EXPECT_EQ(container->GetVolSuperBlockAddr(100), -1);

    const std::vector<uint8_t> volume = ReadApfsBlock(s_image, volumeBlock);
    const char* uuid = reinterpret_cast<const char*>(volume.data() + 240);
    // The 16 bytes at offset 240 of the volume's block are passed as its UUID. The answer is that
    // block's byte offset, which is the block number times 4096.
    EXPECT_EQ(container->GetFSOffsetFromUUID(0, uuid), static_cast<int64_t>(volumeBlock * 4096)) << "volume UUID found";
    // Starting at slot 57, the search goes up to 99 and then back to 0, where mkapfs put the
    // volume.
    EXPECT_EQ(container->GetFSOffsetFromUUID(57, uuid), static_cast<int64_t>(volumeBlock * 4096))
        << "the search wraps past slot 99";
    EXPECT_EQ(container->GetFSOffsetFromUUID(0, reinterpret_cast<const char*>(volume.data() + 72)), -1)
        << "the container's UUID is no volume's";
    EXPECT_EQ(container->GetFSOffsetFromUUID(0, nullptr), -1);

    CDRRefPtr<IDRApfsSpaceManager> spaceManager =
        CDRRefPtr<IDRApfsSpaceManager>::Adopt(container->GetApfsSpaceManager());
    ASSERT_TRUE(spaceManager);
    EXPECT_FALSE(spaceManager->IsBlockFree(0)) << "the superblock's block is in use";
    apfs_spaceman_phys copy;
    ASSERT_TRUE(spaceManager->GetSpaceManPhy(copy)) << "read through the checkpoint's map";
    // The space manager's copy must match, byte for byte, the raw block that SpacemanBlock locates
    // in the image.
    EXPECT_EQ(std::memcmp(copy.bytes, ReadApfsBlock(s_image, SpacemanBlock(s_image)).data(), sizeof(copy.bytes)), 0);

    // Passing -1 asks for any container on the device. The one attached at offset 0 comes back as
    // the same object, not as a second instance.
    ContainerRef any = ContainerRef::Adopt(GetApfsContainer(device.Get(), -1));
    EXPECT_EQ(any.Get(), container.Get());
    // No container was initialized at byte 4096, so a lookup by that offset finds nothing.
    EXPECT_FALSE(ContainerRef::Adopt(GetApfsContainer(device.Get(), 4096)));
    EXPECT_FALSE(ContainerRef::Adopt(GetApfsContainer(nullptr, -1)));
}

// The descriptor area of a fresh mkapfs container holds the checkpoint map at
// its first block and the superblock copy at its second; the rest is empty.
struct tagChoiceCase {
    const char* why;
    bool tearBlockZero;  // block 0 changed after it was sealed
    int64_t copyXid;     // -1: no copy written
    bool sealCopy;
    uint64_t copyOmapOid;     // 0: the real one
    uint64_t copyBlockCount;  // 0: the real one
    uint32_t copyBlockSize;   // 0: the real one
    // The xid and UUID source of the superblock the container must keep.
    int64_t expectedXid;
    bool expectCopyUuid;  // the written copy's marked UUID is kept
};

TEST_F(ApfsContainer, ChoosesTheNewestSealedSuperblockOfTheDescriptorArea)
{
    const std::vector<uint8_t> blockZero = ReadApfsBlock(s_image, 0);
    const int64_t xid = static_cast<int64_t>(ReadLe64(ByteSpan(blockZero), kXid));
    const uint64_t spaceman = SpacemanBlock(s_image);
    // Each case shows its winner in two ways: the kept xid, and whether the kept UUID carries the
    // copy's flipped last byte.
    const tagChoiceCase kCases[] = {
        {"a newer sealed copy wins", false, xid + 1, true, 0, 0, 0, xid + 1, true},
        {"a newer copy torn in its write loses", false, xid + 1, false, 0, 0, 0, xid, false},
        {"equal ids: block 0 was met first", false, xid, true, 0, 0, 0, xid, false},
        {"a newer copy whose object map is no map loses", false, xid + 1, true, spaceman, 0, 0, xid, false},
        {"a newer copy larger than the device loses", false, xid + 1, true, 0, 1ull << 40, 0, xid, false},
        {"a newer copy with another block size loses", false, xid + 1, true, 0, 0, 8192, xid, false},
        // The torn block 0 is not held valid: the copy of the same checkpoint
        // replaces it, and the marked copy later in the area has the same id.
        {"a torn block 0 gives way to the checkpoint's own copy", true, xid, true, 0, 0, 0, xid, false},
        {"a torn block 0 gives way to a newer copy", true, xid + 1, true, 0, 0, 0, xid + 1, true},
    };
    // The copy goes to descBase + 5. That is past the map at descBase and the checkpoint's own
    // copy at descBase + 1, so it is met after both.
    const uint64_t descBase = ReadLe64(ByteSpan(blockZero), kDescBase);
    for (const tagChoiceCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // A new patch for each case puts block 0 and the area block back before the next case
        // starts.
        CPatch patch(s_image);
        if (c.tearBlockZero) {
            std::vector<uint8_t> torn = blockZero;
            // The UUID byte is flipped without calling Seal again, so block 0's seal no longer
            // matches its content.
            torn[kUuid] ^= 0xFF;
            patch.Put(0, torn);
        }
        std::vector<uint8_t> copy = blockZero;
        if (c.copyXid >= 0) {
            PutLe64(copy, kXid, static_cast<uint64_t>(c.copyXid));
            copy[kUuid + 15] ^= 0x5A;  // marks the copy
            if (c.copyOmapOid) PutLe64(copy, kOmapOid, c.copyOmapOid);
            if (c.copyBlockCount) PutLe64(copy, kBlockCount, c.copyBlockCount);
            if (c.copyBlockSize) PutLe32(copy, kBlockSize, c.copyBlockSize);
            // An unsealed copy stands for a write that was torn before it finished.
            if (c.sealCopy) Seal(copy);
            patch.Put(descBase + 5, copy);
        }
        CDRRefPtr<IDRDevice> device;
        ContainerRef container = Open(device);
        ASSERT_TRUE(container);
        EXPECT_EQ(KeptXid(*container), c.expectedXid);
        // The copy vector still holds the marked bytes, so the expected UUID is taken from
        // whichever source the case names.
        const std::vector<uint8_t> expectedUuid(
            c.expectCopyUuid ? copy.begin() + kUuid : blockZero.begin() + kUuid,
            c.expectCopyUuid ? copy.begin() + kUuid + 16 : blockZero.begin() + kUuid + 16);
        EXPECT_EQ(KeptUuid(*container), expectedUuid);
    }
}

TEST_F(ApfsContainer, RefusesWhatIsNoContainerThatFitsTheDevice)
{
    const std::vector<uint8_t> blockZero = ReadApfsBlock(s_image, 0);
    struct tagRefusal {
        const char* why;
        size_t offset;
        uint64_t value;
        size_t width;
    };
    // Each case changes one field of block 0 and then reseals it, so only the rule under test can
    // cause the refusal. For this 40960-block image, 40961 blocks is one more than the device
    // holds, and block 40960 is the first past the end. An area that starts at the last block,
    // 40959, runs past the end once it spans more than one block.
    const tagRefusal kCases[] = {
        {"no magic", 32, 0, 4},
        {"another object type", 24, 0x80000002, 4},
        {"blocks of 2048 bytes", kBlockSize, 2048, 4},
        {"blocks of 3000 bytes", kBlockSize, 3000, 4},
        {"blocks of 128 KiB", kBlockSize, 131072, 4},
        {"block size 0", kBlockSize, 0, 4},
        {"more blocks than the device", kBlockCount, 40961, 8},
        {"no blocks", kBlockCount, 0, 8},
        {"object map past the container", kOmapOid, 40960, 8},
        {"descriptor area past the container", kDescBase, 40959, 8},
    };
    for (const tagRefusal& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bad = blockZero;
        PutLe(bad, c.offset, c.value, c.width);
        Seal(bad);
        CPatch patch(s_image);
        patch.Put(0, bad);
        CDRRefPtr<IDRDevice> device;
        // Open expects -1 from InitApfsContainer, and the lookup then returns a null container.
        EXPECT_FALSE(Open(device, -1));
    }
    EXPECT_EQ(InitApfsContainer(nullptr, 0), -1);
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(s_image);
    // An offset equal to the device size leaves no bytes to read a superblock from.
    EXPECT_EQ(InitApfsContainer(device.Get(), kImageBytes), -1) << "nothing to read at the end";
}

TEST_F(ApfsContainer, ACheckpointMapWrappingPastTheAreaEndIsReadFromItsStart)
{
    // The current checkpoint moved to the last block of the area: its map
    // block is there, its superblock copy wraps to the area's first block.
    const std::vector<uint8_t> blockZero = ReadApfsBlock(s_image, 0);
    const uint64_t descBase = ReadLe64(ByteSpan(blockZero), kDescBase);
    // The number of blocks in the descriptor area, read little-endian from byte 104 of block 0.
    const uint32_t descBlocks = ReadLe32(ByteSpan(blockZero), 104);
    CPatch patch(s_image);
    // The area's last block gets the map block that was at the area's start.
    patch.Put(descBase + descBlocks - 1, ReadApfsBlock(s_image, descBase));
    std::vector<uint8_t> moved = blockZero;
    PutLe32(moved, 136, descBlocks - 1);  // nx_xp_desc_index
    Seal(moved);
    patch.Put(0, moved);
    // Zeroing the old map block leaves the moved copy as the only map the checkpoint can read.
    patch.Put(descBase, std::vector<uint8_t>(4096, 0));
    CDRRefPtr<IDRDevice> device;
    ContainerRef container = Open(device);
    ASSERT_TRUE(container);
    CDRRefPtr<IDRApfsSpaceManager> spaceManager =
        CDRRefPtr<IDRApfsSpaceManager>::Adopt(container->GetApfsSpaceManager());
    CDRRefPtr<IDRApfsCheckPoint> checkPoint = CDRRefPtr<IDRApfsCheckPoint>::Adopt(spaceManager->GetApfsCheckPoint());
    ASSERT_TRUE(checkPoint);
    // Exactly one map block is expected, and it must be the area's last block. This shows that the
    // index was followed to the end rather than read from descBase.
    EXPECT_EQ(checkPoint->GetCheckPointMapBufferNum(), 1u);
    EXPECT_EQ(checkPoint->GetCheckPointMapBlock(0), static_cast<int64_t>(descBase + descBlocks - 1));
    int64_t address = -1, fsOid = -1;
    // The value at byte 152 of block 0 is looked up in map block 0 and must give the block that
    // SpacemanBlock reports.
    EXPECT_TRUE(checkPoint->GetSpaceManBlockAddrAndFsId(0, static_cast<int64_t>(ReadLe64(ByteSpan(blockZero), 152)),
                                                        address, fsOid))
        << "the space manager found in the only map block";
    EXPECT_EQ(address, static_cast<int64_t>(SpacemanBlock(s_image)));
    EXPECT_FALSE(spaceManager->IsBlockFree(0));
}

TEST_F(ApfsContainer, ContainersAttachedByOffsetAreFoundByOffsetOrTheLowestStart)
{
    CTestFolder dir;
    const std::string disk = dir.File("two.img");
    constexpr uint64_t kFirst = 1ull << 20, kSecond = 200ull << 20;
    // The sparse file is 360 MiB: 200 MiB before the second copy plus its 160 MiB. The first copy,
    // at 1 MiB, ends at 161 MiB, well before 200 MiB.
    ASSERT_TRUE(MakeSparseFile(disk, kSecond + kImageBytes));
    ASSERT_TRUE(SpliceFile(s_image, disk, kSecond));
    ASSERT_TRUE(SpliceFile(s_image, disk, kFirst));
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(disk);
    // The higher offset is attached first, so the lowest-start answer below cannot come from
    // attach order.
    ASSERT_EQ(InitApfsContainer(device.Get(), kSecond), 0);
    ASSERT_EQ(InitApfsContainer(device.Get(), kFirst), 0);
    ContainerRef any = ContainerRef::Adopt(GetApfsContainer(device.Get(), -1));
    ASSERT_TRUE(any);
    EXPECT_EQ(any->GetFsStartOffset(), kFirst) << "the lowest start, though attached second";
    ContainerRef second = ContainerRef::Adopt(GetApfsContainer(device.Get(), static_cast<int64_t>(kSecond)));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetFsStartOffset(), kSecond);
    const uint64_t volumeBlock = FirstVolumeBlock(s_image);
    const std::vector<uint8_t> volume = ReadApfsBlock(s_image, volumeBlock);
    EXPECT_EQ(second->GetFSOffsetFromUUID(0, reinterpret_cast<const char*>(volume.data() + 240)),
              static_cast<int64_t>(kSecond + volumeBlock * 4096))
        << "offsets count from the device's start";
}

TEST(ApfsContainerVolumes, SetSuperBlockListsEachVolumeOncePerSlot)
{
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(4096, 0));
    ContainerRef container = ContainerRef::Adopt(CreateApfsContainer(device.Get()));
    ASSERT_TRUE(container);
    // Builds a record whose 16 UUID bytes all equal the given byte, so the cases can name a UUID
    // by a single number.
    auto record = [](uint8_t uuid, uint64_t offset) {
        apfs_uuid_fs r{};
        std::memset(r.uuid, uuid, sizeof(r.uuid));
        r.superblockOffsetBytes = offset;
        return r;
    };
    struct tagSetCase {
        const char* why;
        int index;
        apfs_uuid_fs record;
        int expected;
    };
    // Results as this test expects them: the number of records in the slot after adding, -1 for a
    // UUID already in that slot or for a slot outside 0 to 99, and 0 for a new UUID at an offset
    // the slot already lists. The same UUID in slot 5 counts as a new record there.
    const tagSetCase kCases[] = {
        {"first of slot 3", 3, record(1, 8192), 1},
        {"second of slot 3", 3, record(2, 16384), 2},
        {"a UUID already listed", 3, record(1, 32768), -1},
        {"a new UUID at an offset already listed", 3, record(9, 16384), 0},
        {"the same UUID in another slot", 5, record(1, 65536), 1},
        {"slot 100", 100, record(7, 4096), -1},
        {"a negative slot", -1, record(7, 4096), -1},
    };
    for (const tagSetCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(container->SetSuperBlock(c.index, c.record), c.expected);
    }
    const std::vector<uint8_t> uuid(16, 1);
    // UUID 1 is in slot 3 at 8192 and in slot 5 at 65536. A search from slot 4 meets slot 5 first,
    // while a search from slot 3 stops at slot 3.
    EXPECT_EQ(container->GetFSOffsetFromUUID(4, reinterpret_cast<const char*>(uuid.data())), 65536)
        << "from slot 4 on, slot 5 comes before slot 3";
    EXPECT_EQ(container->GetFSOffsetFromUUID(3, reinterpret_cast<const char*>(uuid.data())), 8192);
}

TEST(ApfsContainerVolumes, AnEmptyContainerAnswersWithoutReading)
{
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(4096, 0));
    // CreateApfsContainer gives a container with no superblock read, so each answer below comes
    // from empty state.
    ContainerRef container = ContainerRef::Adopt(CreateApfsContainer(device.Get()));
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetBlockSize(), 4096) << "block size 0 is read as 4096";
    EXPECT_EQ(container->GetVolSuperBlockAddr(0), -1) << "no map tree";
    uint8_t buffer[16];
    EXPECT_EQ(container->ReadBlock(-1, buffer, sizeof(buffer)), -1);
    EXPECT_EQ(container->ReadBlock(int64_t{1} << 62, buffer, sizeof(buffer)), -1) << "an offset past 2^63";
    EXPECT_EQ(container->ReadBlock(0, nullptr, 16), -1);
    EXPECT_EQ(InitApfsContainer(device.Get(), 0), -1) << "zeros are no superblock";
}

}  // namespace
