/*
 * Checks how a directory-kind node turns a file-system leaf into inode, extent and sibling
 * records. Each test builds leaf bytes with the node builder and creates the node through
 * CreateApfsBTreeNode with kApfsNodeDir. It then calls ParseAndClearBuffer once and reads the kept
 * records by index through GetINodeInfo, GetFileName, GetFileBlocks and GetSiblingInfo. The cases
 * show which entries are dropped: short keys or values, record types the node does not keep, and
 * values past the node. Dropping one entry leaves its neighbours indexed in order, with no gap.
 */
#include "APFS/CDRApfsBTreeNodeDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApfsNodeBuilder.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

// Record-type values passed as the second argument of FsKey; entries of type kDirRecord are kept
// by none of the node's record lists.
constexpr uint8_t kInode = 3;
constexpr uint8_t kSibling = 5;
constexpr uint8_t kExtent = 8;
constexpr uint8_t kDirRecord = 9;

// A file-system leaf at block 31, read at byte offset 31 * 4096.
CDRRefPtr<IDRApfsBTreeNode> ParsedLeaf(const std::vector<tagEntry>& entries)
{
    tagNodeSpec spec;
    spec.oid = 31;
    spec.subtype = kSubtypeFsTree;
    spec.flags = kFlagLeaf;
    spec.entries = entries;
    const std::vector<uint8_t> bytes = BuildNode(spec);
    // The block address follows from the byte offset, so every inode record read from this leaf
    // reports blockAddr 31.
    CDRRefPtr<IDRApfsBTreeNode> leaf = CDRRefPtr<IDRApfsBTreeNode>::Adopt(
        CreateApfsBTreeNode(kApfsNodeDir, bytes.data(), 4096, 31 * 4096, static_cast<int>(bytes.size())));
    // The one parse each test gets; a later ParseAndClearBuffer call on this kind returns -1, as
    // the damaged-entries test shows.
    EXPECT_EQ(leaf->ParseAndClearBuffer(), 0);
    return leaf;
}

std::vector<uint8_t> ExtentKey(uint64_t logicalOffset) { return Le64(logicalOffset); }

// Extended field of type 4 holding the name, sized to its bytes; GetFileName copies from this
// field.
tagExtField Name(const std::string& name)
{
    std::vector<uint8_t> data = NameField(name);
    return {4, data, static_cast<uint16_t>(data.size())};
}

}  // namespace

TEST(CDRApfsBTreeNodeDir, InodeRecordsCarryNameSizeAndTimes)
{
    tagInodeSpec file;
    file.parentId = 2;
    file.privateId = 20;
    file.createNs = 1'600'000'000'123'456'789ull;
    file.changeNs = 1'600'000'100'000'000'000ull;
    file.accessNs = 1'600'000'200'000'000'000ull;
    file.internalFlags = 0x8000;
    file.mode = 0100644;
    file.uncompressedSize = 11;  // not the file's size: its data stream says
    // A type-8 field of 40 bytes describing a data stream of 70000 bytes; sizeBytes below takes
    // this value over the 11 in uncompressedSize.
    file.fields = {Name("report.txt"), {8, DataStreamField(70000), 40}};
    tagInodeSpec folder;
    folder.parentId = 1;
    folder.mode = 040755;
    folder.uncompressedSize = 99;
    CDRRefPtr<IDRApfsBTreeNode> leaf =
        ParsedLeaf({{FsKey(20, kInode), InodeValue(file)}, {FsKey(2, kInode), InodeValue(folder)}});

    ASSERT_EQ(leaf->GetNodeInfoNum(), 2);
    tagBTreeNodeINodeInfo info{};
    ASSERT_TRUE(leaf->GetINodeInfo(0, info));
    EXPECT_EQ(info.blockAddr, 31);
    EXPECT_EQ(info.inodeId, 20u);
    EXPECT_EQ(info.parentId, 2u);
    EXPECT_EQ(info.privateId, 20u);
    EXPECT_EQ(info.sizeBytes, 70000u);
    // 0100644 is 0x81A4, so the signed 16-bit mode holds it as a negative number and the
    // expectation casts the octal constant the same way.
    EXPECT_EQ(info.mode, static_cast<int16_t>(0100644)) << "a regular file has the top mode bit set";
    EXPECT_EQ(info.internalFlags, 0x8000u);
    EXPECT_EQ(info.unusedTime, 0);
    // Nanoseconds over 100 give 100-nanosecond ticks: 1'600'000'000'123'456'789 becomes
    // 16'000'000'001'234'567. The expected createTime adds kTicks1601To1970 and the local UTC
    // offset for that second, so the check holds in any time zone.
    const unsigned long long created = file.createNs / 100;
    const long long offset = GetLocalUtcOffsetTicks(static_cast<long long>(created / kTicksPerSecond));
    EXPECT_EQ(info.createTime, static_cast<int64_t>(created + kTicks1601To1970 + offset));
    // accessNs is later than changeNs, so the converted times must keep that order.
    EXPECT_GT(info.accessTime, info.changeTime);
    char name[64];
    ASSERT_TRUE(leaf->GetFileName(0, name, sizeof(name)));
    EXPECT_STREQ(name, "report.txt");

    // Index 1 is the folder because records keep their entry order in the leaf, not inode-id
    // order.
    ASSERT_TRUE(leaf->GetINodeInfo(1, info));
    EXPECT_EQ(info.sizeBytes, 99u) << "without a data stream the size is the word at 84";
    EXPECT_EQ(info.mode, static_cast<int16_t>(040755));
    ASSERT_TRUE(leaf->GetFileName(1, name, sizeof(name)));
    // An inode with no name field still succeeds, with an empty string.
    EXPECT_STREQ(name, "");
    // Indices past the count and negative indices both fail.
    EXPECT_FALSE(leaf->GetINodeInfo(2, info));
    EXPECT_FALSE(leaf->GetINodeInfo(-1, info));
}

TEST(CDRApfsBTreeNodeDir, ModeIsSignExtended)
{
    tagInodeSpec link;
    // 0120777 is 0xA1FF, with bit 15 set, so the 16-bit mode reads back below zero.
    link.mode = 0120777;
    CDRRefPtr<IDRApfsBTreeNode> leaf = ParsedLeaf({{FsKey(30, kInode), InodeValue(link)}});
    tagBTreeNodeINodeInfo info{};
    ASSERT_TRUE(leaf->GetINodeInfo(0, info));
    EXPECT_EQ(info.mode, static_cast<int16_t>(0120777));
    EXPECT_LT(info.mode, 0);
}

TEST(CDRApfsBTreeNodeDir, ExtentsListTheDataAroundAHole)
{
    // clang-format off
    CDRRefPtr<IDRApfsBTreeNode> leaf = ParsedLeaf({
        {FsKey(20, kExtent, ExtentKey(0)), ExtentValue(8192, 500)},
        // 8192..16383 is a hole: no extent covers it
        {FsKey(20, kExtent, ExtentKey(16384)), ExtentValue(4096, 900, 0x01)},  // flag byte is not length
        {FsKey(20, kExtent, std::vector<uint8_t>(4, 0)), ExtentValue(4096, 1)},  // key too short
        {FsKey(20, kExtent, ExtentKey(20480)), std::vector<uint8_t>(8, 0)},      // value too short
    });
    // clang-format on
    ASSERT_EQ(leaf->GetFileBlockNum(), 2);
    // Only the two well-formed extents are counted; the short-key and short-value entries are
    // passed over, so indices 0 and 1 are the first two entries.
    tagBTreeNodeFileBlocks first{}, second{};
    ASSERT_EQ(leaf->GetFileBlocks(0, first), 0);
    ASSERT_EQ(leaf->GetFileBlocks(1, second), 0);
    EXPECT_EQ(first.ownerId, 20u);
    EXPECT_EQ(first.logicalOffsetBytes, 0u);
    EXPECT_EQ(first.physicalBlock, 500u);
    EXPECT_EQ(first.lengthBytes, 8192u);
    EXPECT_EQ(second.logicalOffsetBytes, 16384u);
    // The length comes from the length word alone; the 0x01 flag on the second extent leaves its
    // 4096 intact.
    EXPECT_EQ(second.lengthBytes, 4096u);
    EXPECT_GT(second.logicalOffsetBytes, first.logicalOffsetBytes + first.lengthBytes) << "the hole stays a hole";
    // Three of the four entries would need index 2, but only two were kept, so index 2 is out of
    // range.
    EXPECT_EQ(leaf->GetFileBlocks(2, first), -1);
}

TEST(CDRApfsBTreeNodeDir, LongNamesAreCutOrRefusedAsTheirBufferAllows)
{
    // 600 bytes is longer than the sibling name buffer, which keeps 519 characters and a zero, but
    // fits a 601-byte GetFileName buffer.
    const std::string longName(600, 'n');
    tagInodeSpec inode;
    inode.fields = {Name(longName)};
    CDRRefPtr<IDRApfsBTreeNode> leaf = ParsedLeaf({
        {FsKey(40, kInode), InodeValue(inode)},
        {FsKey(40, kSibling, Le64(77)), SiblingValue(2, longName)},
    });
    ASSERT_EQ(leaf->GetSiblingNum(), 1);
    tagSiblingInfoEx sibling;
    // Filling with 0xEE shows that GetSiblingInfo writes the zero at name[519] itself, rather than
    // relying on zeroed memory.
    std::memset(&sibling, 0xEE, sizeof(sibling));
    ASSERT_EQ(leaf->GetSiblingInfo(0, sibling), 0);
    EXPECT_EQ(sibling.inodeId, 40u);
    // The sibling id 77 is the 8-byte word after the key header; the parent 2 and the name come
    // from the value.
    EXPECT_EQ(sibling.siblingId, 77u);
    EXPECT_EQ(sibling.parentId, 2u);
    EXPECT_EQ(std::string(sibling.name), std::string(519, 'n'));
    EXPECT_EQ(sibling.name[519], 0);

    std::vector<char> buffer(601, 'x');
    EXPECT_FALSE(leaf->GetFileName(0, buffer.data(), 600)) << "600 bytes and a zero do not fit in 600";
    EXPECT_EQ(buffer[0], 'x') << "a refused copy leaves the buffer alone";
    ASSERT_TRUE(leaf->GetFileName(0, buffer.data(), 601));
    EXPECT_EQ(std::string(buffer.data()), longName);
    // A null buffer fails even with room declared. Index 1 fails because the sibling entry is
    // counted apart from inodes, leaving a single inode.
    EXPECT_FALSE(leaf->GetFileName(0, nullptr, 601));
    EXPECT_FALSE(leaf->GetFileName(1, buffer.data(), 601));
}

TEST(CDRApfsBTreeNodeDir, PassesOverOtherRecordsAndDamagedEntries)
{
    tagInodeSpec inode;
    std::vector<uint8_t> shortInode = InodeValue(inode);
    // Cut to 91 bytes, the inode value is too short to read, so this entry is dropped.
    shortInode.resize(91);
    // clang-format off
    CDRRefPtr<IDRApfsBTreeNode> leaf = ParsedLeaf({
        {FsKey(1, kDirRecord, std::vector<uint8_t>(10, 1)), std::vector<uint8_t>(18, 2)},
        {FsKey(2, kInode), shortInode},
        {std::vector<uint8_t>(6, 0x30), InodeValue(inode)},               // key too short for its word
        {FsKey(2, kSibling), SiblingValue(1, "a")},                       // key without sibling id
        {FsKey(2, kSibling, Le64(9)), std::vector<uint8_t>(9, 0)},        // value without a name field
        {FsKey(2, kSibling, Le64(9)), SiblingValue(1, "")},
    });
    // clang-format on
    EXPECT_EQ(leaf->GetNodeInfoNum(), 0);
    EXPECT_EQ(leaf->GetFileBlockNum(), 0);
    // Of the three sibling entries only the last, with both a sibling id in its key and a name
    // field in its value, is kept; an empty name still counts.
    EXPECT_EQ(leaf->GetSiblingNum(), 1);
    EXPECT_EQ(leaf->ParseAndClearBuffer(), -1) << "a second parse";
}

// A value that runs past the node is not read, and the entries around it are.
TEST(CDRApfsBTreeNodeDir, ValueRunningPastTheNodeIsSkippedAlone)
{
    tagInodeSpec inode;
    tagNodeSpec spec;
    spec.oid = 31;
    spec.subtype = kSubtypeFsTree;
    spec.flags = kFlagLeaf;
    spec.entries = {{FsKey(2, kInode), InodeValue(inode)},
                    {FsKey(3, kInode), InodeValue(inode)},
                    {FsKey(4, kInode), InodeValue(inode)}};
    std::vector<uint8_t> bytes = BuildNode(spec);
    // Offset 6 in a variable table slot is the value length (APFS kvloc_t). Setting it to 0x7FFF
    // carries entry 1's value far past the 4096-byte node.
    PutLe16(bytes, TableSlotOffset(spec, 1) + 6, 0x7FFF);
    CDRRefPtr<IDRApfsBTreeNode> leaf = CDRRefPtr<IDRApfsBTreeNode>::Adopt(
        CreateApfsBTreeNode(kApfsNodeDir, bytes.data(), 4096, 0, static_cast<int>(bytes.size())));
    leaf->ParseAndClearBuffer();
    ASSERT_EQ(leaf->GetNodeInfoNum(), 2);
    tagBTreeNodeINodeInfo info{};
    // Index 1 now names the third entry, inode 4, because the dropped entry leaves no gap.
    leaf->GetINodeInfo(1, info);
    EXPECT_EQ(info.inodeId, 4u);
}
