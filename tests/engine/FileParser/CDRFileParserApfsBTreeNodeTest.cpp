/*
 * Tests the APFS B-tree node parser. A rating table checks which combinations of node type,
 * subtype and flags are accepted. Parse tests build nodes with apfstest::BuildNode, create a
 * parser at a chosen disk offset and feed it windows with RateAndParse and UpdateParserBuffer: one
 * case fits in a single block, one spans two windows, and one has a table of contents that runs
 * past its window and must wait. Bad key counts must end the parse with no node object. A last
 * test scans a container made by mkapfs and finds its object map and the root node the map names.
 */
#include "FileParser/CDRFileParserApfsBTreeNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "APFS/ApfsBTreeTypes.h"
#include "ApfsImage.h"
#include "ApfsNodeBuilder.h"
#include "ByteSpan.h"
#include "CParserScanDriver.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FileParser/CDRFileParserApfsContainer.h"
#include "FileParser/CDRFileParserObjMap.h"
#include "PutBytes.h"
#include "StructureScan.h"

namespace NORV {
namespace {

using apfstest::tagNodeSpec;

// The status a parse reports when it has finished and produced its result.
constexpr int kParsed = PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE;

CDRRefPtr<IDRFileParser> NodeParserAt(unsigned long long offset)
{
    // The parser is created at an absolute disk offset, which the node later reports as its
    // position.
    return CreateAt(CreateFileParserApfsBTreeNode, offset, "BTNODE");
}

// An object-map leaf with oid 77 and two entries; tests read 77 back as the node index.
tagNodeSpec OmapLeaf()
{
    tagNodeSpec spec;
    spec.oid = 77;
    spec.entries = {{apfstest::OmapKey(1026, 5), apfstest::OmapValue(0, 300)},
                    {apfstest::OmapKey(1028, 5), apfstest::OmapValue(0, 301)}};
    return spec;
}

TEST(CDRFileParserApfsBTreeNodeTest, RatesNodesOfTheKnownTrees)
{
    struct tagCase {
        const char* why;
        uint32_t type;
        uint32_t subtype;
        uint16_t flags;
        int rating;
    };
    // A rating of 4 means accepted. The root flag must agree with the type in both directions:
    // type kPhysical | 2 needs it and kPhysical | 3 must not carry it. An ephemeral type or
    // subtype 15 is rejected.
    const tagCase kCases[] = {
        {"an object-map leaf", apfstest::kPhysical | 3, 11, apfstest::kFlagLeaf | apfstest::kFlagFixed, 4},
        {"an object-map root", apfstest::kPhysical | 2, 11,
         apfstest::kFlagRoot | apfstest::kFlagLeaf | apfstest::kFlagFixed, 4},
        {"a file-system index node", 3, 14, 0, 4},
        {"a checkpoint-map leaf", apfstest::kPhysical | 3, 12, apfstest::kFlagLeaf | apfstest::kFlagFixed, 4},
        {"a non-root node with the root flag", apfstest::kPhysical | 3, 11,
         apfstest::kFlagRoot | apfstest::kFlagLeaf | apfstest::kFlagFixed, 0},
        {"a root node without it", apfstest::kPhysical | 2, 11, apfstest::kFlagLeaf | apfstest::kFlagFixed, 0},
        {"an ephemeral node", 0x80000003u, 11, apfstest::kFlagLeaf | apfstest::kFlagFixed, 0},
        {"another tree", apfstest::kPhysical | 3, 15, apfstest::kFlagLeaf | apfstest::kFlagFixed, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        tagNodeSpec spec = OmapLeaf();
        spec.type = c.type;
        spec.subtype = c.subtype;
        spec.flags = c.flags;
        std::vector<uint8_t> node = apfstest::BuildNode(spec);
        long long size = 0;
        EXPECT_EQ(NodeParserAt(0)->CheckFileFormat(node.data(), static_cast<int>(node.size()), size, 0), c.rating);
    }
}

TEST(CDRFileParserApfsBTreeNodeTest, TurnsAOneBlockNodeIntoANodeObject)
{
    std::vector<uint8_t> bytes = apfstest::BuildNode(OmapLeaf());
    // Padding to 8192 bytes gives the window two blocks, although the node fills only the first.
    bytes.resize(8192, 0);
    CDRRefPtr<IDRFileParser> parser = NodeParserAt(0x10000);
    // Window sector 0x80 times 512 is 0x10000, the same offset as the parser, so the node sits at
    // the window's start.
    ASSERT_EQ(RateAndParse(*parser, *MakeWindow(bytes, 0x80, 512), 0x10000), kParsed);
    CDRRefPtr<IDRApfsBTreeNode> node = ApfsNodeObject(*parser);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetNodeType(), kApfsNodeMap);
    EXPECT_EQ(node->GetNodeSize(), 4096);
    EXPECT_EQ(NodeOf(*parser)->GetNodeIndex(), 77u);
}

// A value far from the node's end makes the node longer than a block: it is
// gathered over two windows.
TEST(CDRFileParserApfsBTreeNodeTest, GathersAMultiBlockNodeAcrossWindows)
{
    // An 8192-byte node holding a 5000-byte value needs more than one 4096-byte block.
    tagNodeSpec spec = apfstest::FsLeafSpec(8192);
    spec.entries = {{apfstest::FsKey(20, 6), std::vector<uint8_t>(5000, 'v')},
                    {apfstest::FsKey(21, 6), std::vector<uint8_t>(16, 'w')}};
    const std::vector<uint8_t> node = apfstest::BuildNode(spec);
    std::vector<uint8_t> first(8192, 0);
    // The window starts at sector 0 and the node's first block sits at 4096, so a parser at 4096
    // sees only half the node in this window.
    std::copy(node.begin(), node.begin() + 4096, first.begin() + 4096);
    std::vector<uint8_t> second(node.begin() + 4096, node.end());
    // The second window starts at sector 16, which is byte 8192, where the node's second block
    // belongs.
    second.resize(8192, 0);

    CDRRefPtr<IDRFileParser> parser = NodeParserAt(4096);
    // With half the node read, the parse must ask for more data rather than end.
    EXPECT_EQ(RateAndParse(*parser, *MakeWindow(first, 0, 512), 4096), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    // Handing over the next window and calling StartParse again resumes the same parse.
    parser->UpdateParserBuffer(MakeWindow(second, 16, 512).Get(), 8192);
    ASSERT_EQ(parser->StartParse(), kParsed);
    CDRRefPtr<IDRApfsBTreeNode> object = ApfsNodeObject(*parser);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetNodeSize(), 8192);
    EXPECT_EQ(object->GetNodeType(), kApfsNodeDir);
    EXPECT_EQ(NodeOf(*parser)->GetNodeIndex(), 1100u);
}

// A node that begins in a window's last sector, its table of contents
// running on into the next window, waits for those bytes and then parses
// as a node read whole.
TEST(CDRFileParserApfsBTreeNodeTest, NodeWhoseTableRunsPastTheWindowWaitsForIt)
{
    const std::vector<uint8_t> node = apfstest::FsLeafOfManyRecords();
    const std::vector<uint8_t> firstSector(node.begin(), node.begin() + 512);
    // 0x10000 - 512 = 65024 is the last sector of the first 64 KiB, so only the node's first
    // sector fits before the window boundary.
    const unsigned long long offset = 0x10000 - 512;
    CDRRefPtr<IDRFileParser> parser = NodeParserAt(offset);
    EXPECT_EQ(RateAndParse(*parser, *MakeWindow(firstSector, offset / 512, 512), offset),
              PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    // The same start offset now comes with the whole node, and the parse must finish as if it had
    // been read in one piece.
    parser->UpdateParserBuffer(MakeWindow(node, offset / 512, 512).Get(), offset);
    ASSERT_EQ(parser->StartParse(), kParsed);
    CDRRefPtr<IDRApfsBTreeNode> object = ApfsNodeObject(*parser);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetNodeSize(), 4096);
    EXPECT_EQ(object->GetNodeInfoNum(), 4);
    EXPECT_EQ(object->GetFileBlockNum(), 60);
    EXPECT_EQ(NodeOf(*parser)->GetNodePosition(), offset);
}

// While it waits, the node asks for a read from its start that holds its
// whole table of contents, in whole sectors and never less than a block.
TEST(CDRFileParserApfsBTreeNodeTest, AWaitingNodeAsksForItsWholeTable)
{
    struct tagCase {
        const char* why;
        uint32_t keys;
        unsigned long long readBytes;
    };
    const tagCase kCases[] = {
        {"sixty-four entries: 566 bytes of table", 64, 4096},
        {"six hundred entries: 4854 bytes of table", 600, 5120},
    };
    // Worked sizes: 566 bytes of table round up to 1024 in sectors and are then raised to one
    // 4096-byte block. 4854 bytes need 10 sectors, which is 5120 bytes.
    const unsigned long long offset = 0x10000 - 512;
    // A 1 MiB blank disk exists only so that GetNextOffsetNeedBufferSize has a file system to size
    // its read against.
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(1 << 20));
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> firstSector = apfstest::FsLeafOfManyRecords();
        firstSector.resize(512);
        // The key count field at offset 36 is overwritten, which changes how long the table of
        // contents claims to be.
        PutLe32(firstSector, 36, c.keys);
        CDRRefPtr<IDRFileParser> parser = NodeParserAt(offset);
        ASSERT_EQ(RateAndParse(*parser, *MakeWindow(firstSector, offset / 512, 512), offset),
                  PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
        unsigned long long next = 0, end = 0, size = 0;
        ASSERT_TRUE(parser->GetNextOffsetNeedBufferSize(disk.Get(), next, end, size, 0));
        EXPECT_EQ(next, offset);
        EXPECT_EQ(size, c.readBytes);
    }
}

TEST(CDRFileParserApfsBTreeNodeTest, NodeWithoutEntriesEnds)
{
    struct tagCase {
        const char* why;
        int32_t keys;
    };
    // Zero keys, a negative count and a count larger than the node could hold must each end the
    // parse.
    const tagCase kCases[] = {{"no keys", 0}, {"a negative count", -1}, {"more keys than bytes", 1 << 20}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = apfstest::BuildNode(OmapLeaf());
        PutLe32(bytes, 36, static_cast<uint32_t>(c.keys));
        bytes.resize(8192, 0);
        CDRRefPtr<IDRFileParser> parser = NodeParserAt(0);
        // No rating step here: the window is handed over and StartParse is called directly.
        parser->UpdateParserBuffer(MakeWindow(bytes, 0, 512).Get(), 0);
        EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_END);
        EXPECT_FALSE(ApfsNodeObject(*parser));
    }
}

// In a container made by mkapfs the scan finds the container's object map,
// whose node names its tree's root, and that root node itself.
TEST(CDRFileParserApfsBTreeNodeTest, FindsTheObjectMapAndItsRootInAContainer)
{
    CTestFolder folder;
    const std::string image = folder.Path() + "/apfs.img";
    // mkapfs makes no smaller container.
    const uint64_t containerBytes = 128ull << 20;
    // The test is skipped, rather than failed, when the image tool is not installed.
    if (!apfstest::MakeCheckedApfsImage(image, containerBytes, "Sierra")) GTEST_SKIP() << "mkapfs is missing";
    const std::vector<uint8_t> nx = apfstest::ReadApfsBlock(image, 0);
    // The object map's block is read from offset 160 of container block 0, and the tree root from
    // offset 48 of that map block.
    const uint64_t omapBlock = ReadLe64(ByteSpan(nx), 160);
    const uint64_t treeRoot = ReadLe64(ByteSpan(apfstest::ReadApfsBlock(image, omapBlock)), 48);
    // The container is placed 1 MiB into the disk, so an object at block b is expected at 1 MiB +
    // b * 4096.
    const uint64_t offset = 1 << 20;
    CDRRefPtr<IDRFileSystem> disk =
        PlaceVolumesOnDiskFile(image, {offset}, offset + containerBytes, folder.Path() + "/disk.img");
    ASSERT_TRUE(disk);
    CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry({
        {"APFSNX", CreateFileParserApfsContainer, "NXSB", 32},
        {"OBJMAP", CreateFileParserObjMap, std::string("\x0B\x00\x00\x40", 4), 24},
        {"BTNODE", CreateFileParserApfsBTreeNode, std::string("\x02\x00\x00\x40\x0B\x00", 6), 24, 2},
        {"BTNODE", CreateFileParserApfsBTreeNode, std::string("\x03\x00\x00\x40\x0B\x00", 6), 24, 3},
    });
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();

    bool mapFound = false;
    for (IDRFileParser* map : CompleteOfType(driver.Structures(), "OBJMAP")) {
        // Other object-map hits elsewhere in the container are passed over; only the map at the
        // block the superblock names is checked.
        if (NodeOf(*map)->GetNodePosition() != offset + omapBlock * 4096) continue;
        mapFound = true;
        // The object-map parser reports, as its node index, the tree root it names.
        EXPECT_EQ(NodeOf(*map)->GetNodeIndex(), treeRoot);
    }
    EXPECT_TRUE(mapFound);
    bool rootFound = false;
    for (IDRFileParser* parser : CompleteOfType(driver.Structures(), "BTNODE", 2)) {
        if (NodeOf(*parser)->GetNodePosition() != offset + treeRoot * 4096) continue;
        rootFound = true;
        CDRRefPtr<IDRApfsBTreeNode> root = ApfsNodeObject(*parser);
        ASSERT_TRUE(root);
        EXPECT_TRUE(root->IsRoot());
        EXPECT_EQ(NodeOf(*parser)->GetNodeIndex(), treeRoot);
    }
    EXPECT_TRUE(rootFound);
}

}  // namespace
}  // namespace NORV
