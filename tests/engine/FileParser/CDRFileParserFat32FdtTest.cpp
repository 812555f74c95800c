/*
 * Tests the FAT32 directory parser. CheckFileFormat accepts a sector opening with dot and dot-dot
 * entries and takes the node index from the dot entry's cluster. RateAndParse then collects
 * sectors, across windows when needed, until free space, a refused sector or another directory's
 * header. It lists a folder record followed by one record per entry, with long names joined and
 * deleted entries kept. Pairing nodes with CanBeInsertAfter infers the cluster size, and a
 * parameterised test scans a real image built with mtools.
 */
#include "FileParser/CDRFileParserFat32Fdt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "CParserScanDriver.h"
#include "DiskImageTools.h"
#include "Fat32EntryBytes.h"
#include "FileParser/CDRFileParserFat32Boot.h"
#include "FileParser/CDRFileParserFat32Fat.h"
#include "PutBytes.h"
#include "StructureScan.h"
#include "TestFolder.h"

namespace NORV {
namespace {

constexpr int kParsed = PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE;

CDRRefPtr<IDRFileParser> DirectoryAt(unsigned long long offset)
{
    return CreateAt(CreateFileParserFat32Fdt, offset, "FAT32FDT");
}

// Reads records from 0 until NodeRecord returns none, so the folder record comes first.
std::vector<std::string> Names(IDRFileNode& node)
{
    std::vector<std::string> names;
    for (int i = 0; CDRRefPtr<IDRFileInfo> record = NodeRecord(node, i); ++i) names.push_back(RecordName(*record));
    return names;
}

TEST(CDRFileParserFat32FdtTest, RatesDirectoryHeaders)
{
    struct tagCase {
        const char* why;
        size_t offset;
        uint8_t value;
        int expected;
    };
    // Offsets follow the 32-byte entry layout: 33 is the second byte of the dot-dot name, 11 is
    // the dot entry's attribute byte and 28 is its file-size field.
    const tagCase kCases[] = {
        {"dot and dot-dot entries", 0, '.', 4},
        {"no dot-dot entry", 33, ' ', 0},
        {"dot entry not a folder", 11, kFat32File, 0},
        {"a size in the dot entry: not a header", 28, 1, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = DirectoryHeader(5, 0);
        bytes[c.offset] = c.value;
        CDRRefPtr<IDRFileParser> parser = DirectoryAt(0);
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(bytes.data(), 512, size, 0), c.expected);
        if (c.expected) {
            // A rated header sets the node index to the dot entry's cluster, 5 here.
            EXPECT_EQ(NodeOf(*parser)->GetNodeIndex(), 5u);
        }
    }
}

// Three sectors of a directory, then free space: the folder and its entries,
// deleted ones and long names included, nothing past the end mark.
TEST(CDRFileParserFat32FdtTest, ListsADirectoryUpToFreeSpace)
{
    std::vector<uint8_t> bytes = DirectoryHeader(5, 0, 5);
    // Entries 0 and 1 are dot and dot-dot; PutNamed's return is added to index, moving it past the
    // long name and its short entry.
    size_t index = 2;
    index += PutNamed(bytes, index, u"A long file name.txt", "ALONGF~1TXT");
    // Two deleted long-name entries and their deleted short entry, each starting with 0xE5, list
    // as a single record named gone file.txt.
    PutLong(bytes, index, 0xE5, Checksum("GONEFI~1TXT"), u"gone file.txt", 13);
    PutLong(bytes, index + 1, 0xE5, Checksum("GONEFI~1TXT"), u"gone file.txt", 0);
    PutShort(bytes, index + 2, "\xE5ONEFI~1TXT", kFat32File, 9, 10);
    index += 3;
    // A deleted short entry without a long name lists with # in place of its first byte, as
    // names[3] shows.
    PutShort(bytes, index++,
             "\xE5"
             "EST    TXT",
             kFat32File, 10, 20);
    PutShort(bytes, index++, "SUB        ", kFat32Folder, 11, 0);
    // The end mark at entry 10; stale entries after it open the second and
    // third sectors: collected, not listed.
    PutShort(bytes, 16, "STALE   BIN", kFat32File, 12, 30);
    PutShort(bytes, 32, "STALE2  BIN", kFat32File, 13, 40);
    const unsigned long long offset = 1 << 20;
    CDRRefPtr<IDRFileParser> parser = DirectoryAt(offset);
    // offset / 512 is sector 2048, so the window begins at the directory's first byte.
    ASSERT_EQ(RateAndParse(*parser, *MakeWindow(bytes, offset / 512, 512), offset), kParsed);

    IDRFileNode* node = NodeOf(*parser);
    EXPECT_EQ(node->GetNodeIndex(), 5u);
    // The dot-dot cluster 0 comes out as parent index 2.
    EXPECT_EQ(node->GetNodeParentIndex(), 2u) << "a subdirectory of the root";
    const std::vector<std::string> names = Names(*node);
    ASSERT_EQ(names.size(), 5u) << "nothing after the end mark";
    EXPECT_EQ(names[0], "DIR " + std::to_string(offset));
    EXPECT_EQ(names[1], "A long file name.txt");
    EXPECT_EQ(names[2], "gone file.txt");
    EXPECT_EQ(names[3].substr(0, 4), "#EST");
    EXPECT_EQ(names[4], "SUB");
    CDRRefPtr<IDRFileInfo> folder = NodeRecord(*node, 0);
    EXPECT_EQ(folder->GetFileSize(), 1536u) << "three sectors before the free one";
    EXPECT_EQ(folder->GetFilePosition(), offset);
    EXPECT_EQ(folder->GetFileIndex(), 5u);
    EXPECT_EQ(folder->GetParentPosition(), 2u);
    // The folder record has no name of its own, only DIR plus its offset.
    EXPECT_EQ(folder->IsUnknownName(), 1);
    EXPECT_EQ(NodeRecord(*node, 2)->GetIsFileDeleted(), 1u);
    EXPECT_EQ(NodeRecord(*node, 3)->GetIsFileDeleted(), 1u);
    EXPECT_EQ(NodeRecord(*node, 1)->GetIsFileDeleted(), 0u);
    EXPECT_EQ(NodeRecord(*node, 4)->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFolder));
    // Entries name the directory's own cluster 5 as their parent, while the folder record above
    // names parent cluster 2.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(NodeRecord(*node, i)->GetParentPosition(), 5u);
    unsigned char* kept = nullptr;
    EXPECT_EQ(node->GetBuffer(kept), -1) << "the bytes are freed once listed";
}

// Long-name entries cut off by the end of the collected bytes decode into
// nothing; no empty record is left behind for them.
TEST(CDRFileParserFat32FdtTest, LongNameCutOffAtTheEndIsDropped)
{
    // A header for cluster 5 whose dot-dot entry names cluster 7.
    std::vector<uint8_t> bytes = DirectoryHeader(5, 7, 3);
    PutShort(bytes, 2, "KEPT    TXT", kFat32File, 8, 1);
    const std::u16string name = u"a name cut in two by the end of the block";
    // Long-name entries fill entries 3 to 31, which is the rest of the first sector and all of the
    // second, with no short entry after them.
    for (size_t k = 3; k < 16; ++k) PutLong(bytes, k, static_cast<uint8_t>(k), Checksum("ANAMEC~1TXT"), name, 0);
    PutLong(bytes, 16, 0x44, Checksum("ANAMEC~1TXT"), name, 39);
    for (size_t k = 17; k < 32; ++k) PutLong(bytes, k, 3, Checksum("ANAMEC~1TXT"), name, 26);
    const unsigned long long offset = 1 << 20;
    CDRRefPtr<IDRFileParser> parser = DirectoryAt(offset);
    ASSERT_EQ(RateAndParse(*parser, *MakeWindow(bytes, offset / 512, 512), offset), kParsed);
    EXPECT_EQ(NodeOf(*parser)->GetNodeParentIndex(), 7u);
    // Only the folder and the short entry before the long names are listed.
    EXPECT_EQ(Names(*NodeOf(*parser)), (std::vector<std::string>{"DIR 1048576", "KEPT.TXT"}));
}

// A directory that runs to the end of the window waits for the next one and
// goes on from the next byte, up to the first sector it refuses.
TEST(CDRFileParserFat32FdtTest, DirectoryGoesOnInTheNextWindow)
{
    std::vector<uint8_t> first = DirectoryHeader(5, 0, 2);
    // Entries 2 to 31 fill both sectors of the first window, so the directory reaches the window's
    // end and waits for more.
    FillEntries(first, 2, 32);
    std::vector<uint8_t> second(1024, 0);
    FillEntries(second, 0, 6);
    const unsigned long long offset = 1 << 20;
    CDRRefPtr<IDRFileParser> parser = DirectoryAt(offset);
    EXPECT_EQ(RateAndParse(*parser, *MakeWindow(first, offset / 512, 512), offset),
              PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    // The next window begins two sectors on, at the byte after the first window; its six entries
    // end at free space.
    parser->UpdateParserBuffer(MakeWindow(second, offset / 512 + 2, 512).Get(), 0);
    EXPECT_EQ(parser->StartParse(), kParsed);
    IDRFileNode* node = NodeOf(*parser);
    const std::vector<std::string> names = Names(*node);
    // 1 folder + 30 entries from the first window + 6 from the second = 37 records.
    ASSERT_EQ(names.size(), 1u + 30 + 6);
    EXPECT_EQ(names.back(), "F005.BIN");
    // 1536 bytes: the two sectors of the first window and the one holding the six entries.
    EXPECT_EQ(NodeRecord(*node, 0)->GetFileSize(), 1536u);
}

TEST(CDRFileParserFat32FdtTest, NextDirectoryHeaderEndsTheDirectory)
{
    const std::vector<uint8_t> first = DirectoryHeader(5, 0, 1);
    const unsigned long long offset = 1 << 20;
    CDRRefPtr<IDRFileParser> parser = DirectoryAt(offset);
    EXPECT_EQ(RateAndParse(*parser, *MakeWindow(first, offset / 512, 512), offset),
              PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    // The next window opens with another directory's header (cluster 6, parent 5), so the first
    // directory ends after its single sector.
    parser->UpdateParserBuffer(MakeWindow(DirectoryHeader(6, 5, 2), offset / 512 + 1, 512).Get(), 0);
    EXPECT_EQ(parser->StartParse(), kParsed);
    EXPECT_EQ(NodeRecord(*NodeOf(*parser), 0)->GetFileSize(), 512u);
}

// The cluster size follows from two directory nodes' clusters and the
// distance between them, or from the end of the second table copy.
TEST(CDRFileParserFat32FdtTest, InfersTheClusterSize)
{
    // Rates a header for the given cluster, passing its disk offset as the last argument so that
    // later pairing can measure distances.
    auto rated = [](unsigned long long offset, uint32_t cluster) {
        CDRRefPtr<IDRFileParser> parser = DirectoryAt(offset);
        std::vector<uint8_t> header = DirectoryHeader(cluster, 0);
        long long size = 0;
        parser->CheckFileFormat(header.data(), 512, size, static_cast<long long>(offset));
        return parser;
    };
    const unsigned long long base = 1 << 20;
    CDRRefPtr<IDRFileParser> five = rated(base, 5);
    CDRRefPtr<IDRFileParser> nine = rated(base + 16384, 9);
    // Clusters 5 and 9 lie 16384 bytes apart: 16384 / (9 - 5) = 4096 bytes per cluster.
    EXPECT_EQ(NodeOf(*nine)->GetNodeGroupType(NodeOf(*five)), FILE_NODE_GROUP_TYPE_TABLE);
    ASSERT_TRUE(NodeOf(*nine)->CanBeInsertAfter(NodeOf(*five), 0));
    EXPECT_EQ(static_cast<CDRFileParserFat32Fdt*>(nine.Get())->GetClusterSize(), 4096u);
    // Pairing sets the size on both nodes, the earlier one too.
    EXPECT_EQ(static_cast<CDRFileParserFat32Fdt*>(five.Get())->GetClusterSize(), 4096u);
    CDRRefPtr<IDRFileParser> eleven = rated(base + 16384 + 4096, 11);
    // Clusters 9 and 11 are two apart but only 4096 bytes apart, which does not fit 4096-byte
    // clusters.
    EXPECT_FALSE(NodeOf(*eleven)->CanBeInsertAfter(NodeOf(*nine), 0)) << "two clusters must be 8192 bytes";
    // A boot offset of base + 512 falls between the two directories.
    EXPECT_FALSE(NodeOf(*nine)->CanBeInsertAfter(NodeOf(*five), base + 512)) << "a boot sector between";

    CDRRefPtr<IDRFileParser> firstTable = CreateAt(CreateFileParserFat32Fat, 16384, "FAT32FAT");
    CDRRefPtr<IDRFileParser> secondTable = CreateAt(CreateFileParserFat32Fat, 16384 + 65536, "FAT32FAT");
    ASSERT_TRUE(NodeOf(*secondTable)->CanBeInsertAfter(NodeOf(*firstTable), 0));
    // The second copy ends at 16384 + 2 × 65536 = 147,456; cluster 3, one cluster past cluster 2
    // at that end, sits 4096 bytes on, giving 4096.
    CDRRefPtr<IDRFileParser> three = rated(16384 + 2 * 65536 + 4096, 3);
    ASSERT_TRUE(NodeOf(*three)->CanBeInsertAfter(NodeOf(*secondTable), 0));
    EXPECT_EQ(static_cast<CDRFileParserFat32Fdt*>(three.Get())->GetClusterSize(), 4096u);
}

// The parameter selects whether the OEM name is patched.
class CFat32ImageScan : public ::testing::TestWithParam<bool> {};

// An mkfs.vfat volume at sector 2048 (2048-byte clusters) with folders and
// files from mtools, its OEM name as the formatter wrote it or patched to
// MSDOS5.0: boot sectors, both table copies and the directories are found,
// listed under the right parent clusters, and the cluster size inferred.
TEST_P(CFat32ImageScan, FindsTheVolumeStructures)
{
    CTestFolder folder;
    const std::string image = folder.Path() + "/fat32.img";
    // mtools takes a volume as FAT32 from 65525 clusters on.
    ASSERT_TRUE(MakeFat32Image(image, 140ull << 20, 512, 4));
    ASSERT_TRUE(RunMtool("mmd", image, {"::/docs"}));
    ASSERT_TRUE(RunMtool("mmd", image, {"::/docs/sub"}));
    const std::string local = folder.Path() + "/data.bin";
    ASSERT_TRUE(WriteFileBytes(local, 0, std::vector<uint8_t>(3000, 'x')));
    ASSERT_TRUE(RunMtool("mcopy", image, {local, "::/docs/A long file name.txt"}));
    ASSERT_TRUE(RunMtool("mcopy", image, {local, "::/docs/gone file.txt"}));
    ASSERT_TRUE(RunMtool("mcopy", image, {local, "::/docs/sub/notes.txt"}));
    // Deleting leaves the entry in docs, expected below as record 3 with the deleted flag.
    ASSERT_TRUE(RunMtool("mdel", image, {"::/docs/gone file.txt"}));
    if (GetParam()) {
        // Bytes 3 to 10 hold the OEM name.
        ASSERT_TRUE(WriteFileBytes(image, 3, {'M', 'S', 'D', 'O', 'S', '5', '.', '0'}));
    }
    const std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    // Reserved sectors at byte 14 and sectors per table at byte 36 give the expected position and
    // size of the tables.
    const uint64_t reservedSectors = ReadLe16(ByteSpan(boot), 14);
    const uint64_t fatSectors = ReadLe32(ByteSpan(boot), 36);

    // Boot sectors match either MSDOS at byte 3 or the FAT32 type text at byte 82 under id 1,
    // tables match their first seven bytes, and directories match the dot entry's name.
    CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry({
        {"FAT32", CreateFileParserFat32Boot, "MSDOS", 3},
        {"FAT32", CreateFileParserFat32Boot, "FAT32   ", 82, 1},
        {"FAT32FAT", CreateFileParserFat32Fat, std::string("\xF8\xFF\xFF\x0F\xFF\xFF\xFF", 7), 0},
        {"FAT32FDT", CreateFileParserFat32Fdt, ".      ", 0},
    });
    const uint64_t volumeOffset = 2048ull * 512;
    // The structures lie in the volume's first MiB; the rest is left off the disk.
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(PlaceVolume(image, volumeOffset, volumeOffset + (4 << 20)));
    CParserScanDriver driver(*registry, *disk);
    driver.Scan();

    IDRFileNode* primary = nullptr;
    IDRFileNode* backup = nullptr;
    std::vector<IDRFileParser*> boots = CompleteOfType(driver.Structures(), "FAT32");
    // Boot parsers from both registrations are merged before searching.
    for (IDRFileParser* parser : CompleteOfType(driver.Structures(), "FAT32", 1)) boots.push_back(parser);
    for (IDRFileParser* parser : boots) {
        IDRFileNode* node = NodeOf(*parser);
        if (node->GetNodePosition() == volumeOffset) primary = node;
        // The backup copy sits six sectors into the volume, at sector 2054.
        if (node->GetNodePosition() == volumeOffset + 6 * 512) backup = node;
    }
    ASSERT_TRUE(primary && backup);
    EXPECT_EQ(RootStartSector(*NodeRecord(*primary, 0)), 2048u);
    // 2054 minus the backup field 6 gives the volume start 2048 as the backup's parent.
    EXPECT_EQ(backup->GetNodeParentIndex(), 2048u);
    EXPECT_EQ(RootStartSector(*NodeRecord(*backup, 1)), 2048u);

    const std::vector<IDRFileParser*> tables = CompleteOfType(driver.Structures(), "FAT32FAT");
    ASSERT_EQ(tables.size(), 2u);
    // The first table starts right after the reserved sectors.
    EXPECT_EQ(NodeOf(*tables[0])->GetNodePosition(), volumeOffset + reservedSectors * 512);
    ASSERT_TRUE(NodeOf(*tables[1])->CanBeInsertAfter(NodeOf(*tables[0]), volumeOffset));
    // Pairing gives the second copy a maximum size of one table: sectors per table times 512.
    EXPECT_EQ(tables[1]->GetMaxFileSize(), fatSectors * 512);

    IDRFileNode* docs = nullptr;
    IDRFileNode* sub = nullptr;
    for (IDRFileParser* parser : CompleteOfType(driver.Structures(), "FAT32FDT")) {
        IDRFileNode* node = NodeOf(*parser);
        // Only docs has the root cluster 2 as its parent; the other directory is sub.
        if (node->GetNodeParentIndex() == 2)
            docs = node;
        else
            sub = node;
    }
    ASSERT_TRUE(docs && sub);
    EXPECT_EQ(sub->GetNodeParentIndex(), docs->GetNodeIndex());
    const std::vector<std::string> names = Names(*docs);
    // The folder record, then sub, the long name and the deleted file.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[1], "sub");
    EXPECT_EQ(names[2], "A long file name.txt");
    EXPECT_EQ(names[3], "gone file.txt");
    EXPECT_EQ(NodeRecord(*docs, 3)->GetIsFileDeleted(), 1u);
    EXPECT_EQ(NodeRecord(*docs, 2)->GetParentPosition(), docs->GetNodeIndex());
    // 3000 bytes, the size of the copied local file.
    EXPECT_EQ(NodeRecord(*docs, 2)->GetFileSize(), 3000u);
    EXPECT_EQ(Names(*sub)[1], "notes.txt");

    // Pairing behind the second table and then behind docs both yield the image's 2048-byte
    // clusters.
    ASSERT_TRUE(docs->CanBeInsertAfter(NodeOf(*tables[1]), volumeOffset));
    EXPECT_EQ(static_cast<CDRFileParserFat32Fdt*>(docs)->GetClusterSize(), 2048u);
    ASSERT_TRUE(sub->CanBeInsertAfter(docs, volumeOffset));
    EXPECT_EQ(static_cast<CDRFileParserFat32Fdt*>(sub)->GetClusterSize(), 2048u);
}

INSTANTIATE_TEST_SUITE_P(OemNames, CFat32ImageScan, ::testing::Values(false, true));

}  // namespace
}  // namespace NORV
