/*
 * Tests the exFAT root directory parser. It covers rating a sector by its directory entries,
 * listing the entry sets the root holds, and deciding whether a root node may follow an up-case
 * table node in the scan's structure list. RootSector builds a root of 32-byte entries: a label,
 * the two table entries, then two file entry sets. The rating cases overwrite the type of a single
 * entry. The last test formats a real volume and runs the structure scan over a raw disk to find
 * the root and the table it follows.
 */
#include "FileParser/CDRFileParserExRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteSpan.h"
#include "CParserScanDriver.h"
#include "DiskImageTools.h"
#include "ExfatEntries.h"
#include "FileParser/CDRFileParserCharFile.h"
#include "FileParser/CDRFileParserExfatBoot.h"
#include "FileParser/CDRFileParserExfatFat.h"
#include "StructureScan.h"

namespace NORV {
namespace {

CDRRefPtr<IDRFileParser> RootAt(unsigned long long offset)
{
    return CreateAt(CreateFileParserExRoot, offset, "exroot");
}

std::vector<uint8_t> RootSector(const std::string& label)
{
    std::vector<uint8_t> block;
    // Entries follow each other in this order: the label at entry 0, the bitmap at 1, the up-case
    // table at 2 and the file sets from entry 3. The cases index them by these numbers.
    ExfatEntries::Label(block, 0x83, label, static_cast<uint8_t>(label.size()));
    ExfatEntries::Table(block, 0x81, 2, 1960);
    ExfatEntries::Table(block, 0x82, 3, 5836);
    ExfatEntries::Set(block, false, 0x20, 0x03, 5, 100, 100, "one.txt");
    ExfatEntries::Set(block, false, 0x10, 0x03, 6, 4096, 4096, "two");
    block.resize(512, 0);
    return block;
}

TEST(CDRFileParserExRootTest, RecognisesTheRootByItsEntries)
{
    struct tagCase {
        const char* why;
        std::string label;
        size_t entry;
        uint8_t type;
        int rating;
    };
    const tagCase kCases[] = {
        {"a label beginning with ExFAT", "ExFAT vol", 0, 0x83, 4},
        {"any other label", "Photos", 0, 0x83, 4},
        {"no label text", "", 0, 0x83, 4},
        {"no up-case table entry", "Photos", 2, 0x85, 0},
        {"no bitmap entry", "Photos", 1, 0x85, 0},
        {"an empty root", "Photos", 3, 0x00, 4},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = RootSector(c.label);
        // Type 0x85 in the bitmap or up-case slot rejects the sector. A 0x00 at entry 3 ends the
        // directory after the tables, and that still rates 4, as any label text does.
        sector[32 * c.entry] = c.type;
        long long size = 0;
        EXPECT_EQ(RootAt(0)->CheckFileFormat(sector.data(), 512, size, 0), c.rating);
    }
}

TEST(CDRFileParserExRootTest, ListsTheRootsEntrySets)
{
    std::vector<uint8_t> bytes = RootSector("Photos");
    bytes.resize(4096, 0);
    CDRRefPtr<IDRFileParser> parser = RootAt(0x100000);
    // The window starts at sector 2048, which is the root's own sector, 0x100000 / 512.
    ASSERT_EQ(RateAndParse(*parser, *MakeWindow(bytes, 2048, 512), 0x100000),
              PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
    IDRFileNode* node = NodeOf(*parser);
    // Records come in entry order: the label, the two tables, then one record for each file entry
    // set.
    const char* kNames[] = {"Volume", "Bit Map File", "CHAR Map File", "one.txt", "two"};
    for (int i = 0; i < 5; ++i) {
        CDRRefPtr<IDRFileInfo> record = NodeRecord(*node, i);
        ASSERT_TRUE(record);
        EXPECT_EQ(RecordName(*record), kNames[i]);
        EXPECT_EQ(record->GetParentPosition(), 0x100000u);
    }
    EXPECT_FALSE(NodeRecord(*node, 5));
    CDRRefPtr<IDRUnknown> own = CDRRefPtr<IDRUnknown>::Adopt(parser->GetFileInfo());
    IDRFileInfo* root = dynamic_cast<IDRFileInfo*>(own.Get());
    ASSERT_TRUE(root);
    // The root's own record is named by its decimal offset, 0x100000 = 1048576, and sized 512 even
    // though 4096 bytes were in view.
    EXPECT_EQ(RecordName(*root), "DIR 1048576");
    EXPECT_EQ(root->GetFileSize(), 512u);
}

TEST(CDRFileParserExRootTest, FollowsAnUpcaseTableNode)
{
    struct tagCase {
        const char* why;
        const char* type;
        unsigned long long gap;
        bool follows;
        int group;
        int cached;
    };
    const tagCase kCases[] = {
        {"an up-case table 6144 bytes before", "char", 6144, true, FILE_NODE_GROUP_TYPE_VOLUME,
         FILE_NODE_GROUP_TYPE_VOLUME},
        {"an up-case table 2048 bytes before", "char", 2048, true, FILE_NODE_GROUP_TYPE_VOLUME,
         FILE_NODE_GROUP_TYPE_VOLUME},
        {"an up-case table 6000 bytes before", "char", 6000, false, FILE_NODE_GROUP_TYPE_SINGLE,
         FILE_NODE_GROUP_TYPE_TABLE},
        {"an up-case table 128 MiB before", "char", 1ull << 27, false, FILE_NODE_GROUP_TYPE_SINGLE,
         FILE_NODE_GROUP_TYPE_TABLE},
        {"a directory block", "ExFDT", 2048, false, FILE_NODE_GROUP_TYPE_SINGLE, FILE_NODE_GROUP_TYPE_TABLE},
    };
    // The root sits at 256 MiB, so even the 128 MiB gap keeps the earlier node on the disk.
    const unsigned long long at = 1ull << 28;
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // The earlier node always comes from the char-file parser, made with the given type, so
        // only its type and its distance change between cases.
        CDRRefPtr<IDRFileParser> before = CreateAt(CreateFileParserCharFile, at - c.gap, c.type);
        CDRRefPtr<IDRFileParser> root = RootAt(at);
        // Gaps of 6144 and 2048 bytes let the root follow. A gap of 6000 bytes or 128 MiB does
        // not, and neither does a node of another type.
        EXPECT_EQ(NodeOf(*root)->CanBeInsertAfter(NodeOf(*before), 0), c.follows);
        EXPECT_EQ(NodeOf(*root)->GetNodeGroupType(NodeOf(*before)), c.group);
        // With no node given, the group reflects the last comparison: VOLUME after one that
        // followed, TABLE otherwise, even where that comparison itself returned SINGLE.
        EXPECT_EQ(NodeOf(*root)->GetNodeGroupType(nullptr), c.cached);
    }
    // A fresh root reports TABLE when given no node and refuses to follow a null node.
    EXPECT_EQ(NodeOf(*RootAt(at))->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_TABLE);
    EXPECT_FALSE(NodeOf(*RootAt(at))->CanBeInsertAfter(nullptr, 0));
}

// A volume made by mkfs.exfat with or without a label: the scan finds its
// up-case table and root directory, and the root follows the table.
TEST(CDRFileParserExRootTest, FindsTheRootOfAFormattedVolume)
{
    for (const char* label : {"", "Photos"}) {
        SCOPED_TRACE(label);
        CTestFolder folder;
        const std::string image = folder.Path() + "/exfat.img";
        ASSERT_TRUE(MakeFileSystemImage(image, "exfat", 64ull << 20, label));
        const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
        // Bytes 108 and 109 hold the sector size and cluster size as powers of two, 88 the heap's
        // first sector and 96 the root's first cluster. Clusters are numbered from 2, so the root
        // lies (cluster - 2) clusters into the heap.
        const uint64_t sector = 1ull << boot[108];
        const uint64_t cluster = sector << boot[109];
        const uint64_t heap = ReadLe32(ByteSpan(boot), 88) * sector;
        const uint64_t rootOffset = heap + (ReadLe32(ByteSpan(boot), 96) - 2) * cluster;
        // The boot sector, FAT and up-case table parsers are registered alongside the root, so the
        // scan produces a table node for the root to follow.
        CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry({
            {"ExFAT", CreateFileParserExfatBoot, "EXFAT", 3},
            {"ExFATFAT", CreateFileParserExfatFat, std::string("\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 0},
            {"char", CreateFileParserCharFile, std::string("\x1C\x00\x1D\x00\x1E\x00\x1F\x00", 8), 56},
            {"exroot", CreateFileParserExRoot, std::string("\x81\x00", 2), 32},
        });
        // The volume starts at sector 2048 (1 MiB), so every expected position adds volumeOffset.
        const uint64_t volumeOffset = 2048ull * 512;
        CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(PlaceVolume(image, volumeOffset, volumeOffset + (8 << 20)));
        CParserScanDriver driver(*registry, *disk);
        driver.Scan();

        const std::vector<IDRFileParser*> roots = CompleteOfType(driver.Structures(), "exroot");
        ASSERT_EQ(roots.size(), 1u);
        IDRFileNode* root = NodeOf(*roots[0]);
        EXPECT_EQ(root->GetNodePosition(), volumeOffset + rootOffset);
        CDRRefPtr<IDRFileInfo> bitmap = NodeRecord(*root, 1);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(RecordName(*bitmap), "Bit Map File");
        const std::vector<IDRFileParser*> tables = CompleteOfType(driver.Structures(), "char");
        ASSERT_EQ(tables.size(), 1u);
        // The insertion check is given the volume's byte offset as its second argument.
        EXPECT_TRUE(root->CanBeInsertAfter(NodeOf(*tables[0]), volumeOffset));
        EXPECT_EQ(root->GetNodeGroupType(NodeOf(*tables[0])), FILE_NODE_GROUP_TYPE_VOLUME);
    }
}

}  // namespace
}  // namespace NORV
