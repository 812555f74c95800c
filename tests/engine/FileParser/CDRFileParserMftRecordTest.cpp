/*
 * Checks the NTFS MFT record parser one record at a time and then over a scanned volume. Records
 * are built with the NtfsRecordBytes helpers, parsed through a 512-byte-sector window at a chosen
 * byte offset, and then read back through the node and its record 0. The tests cover how a header
 * is rated and how the record size is settled, the fix-up applied to the parser's own copy while
 * the shared window keeps the stored bytes, and rejection of a torn sector. They also cover
 * deleted state, names, folders, the grouping of neighbouring records into runs, and how record 0
 * hands out its data runs and places the volume start. A last parameterised test scans a freshly
 * made NTFS image at 512- and 4096-byte sectors.
 */
#include "FileParser/CDRFileParserMftRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CParserScanDriver.h"
#include "FileParser/CDRFileParserBoot.h"
#include "NtfsRecordBytes.h"
#include "PutBytes.h"
#include "StructureScan.h"
#include "TestFolder.h"

namespace NORV {
namespace {

// Status a parse ends with when the record was accepted.
constexpr int kParsed = PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE;
// Status a parse ends with when the record was refused.
constexpr int kRejected = PARSER_STAT_RUNNING | PARSER_STAT_END;

// A sealed record numbered `number` with one file-name value; the 100 given is the size the tests
// later read back as the record's file size.
std::vector<uint8_t> NamedRecord(uint32_t number, const std::string& name)
{
    return SealedFileRecord(number, FileNameValue(name, 1, 0, 100));
}

// Keeps the parser alive together with its status, so that node() and record() stay usable after
// ParseAt returns.
struct tagParsed {
    CDRRefPtr<IDRFileParser> parser;
    int status;
    IDRFileNode* node() const { return NodeOf(*parser); }
    // Record 0 of the node, the one holding the name, times and size.
    CDRRefPtr<IDRFileInfo> record() const { return NodeRecord(*node(), 0); }
};

tagParsed ParseAt(const std::vector<uint8_t>& bytes, unsigned long long offset)
{
    // The parser is created at the byte offset, and the same offset, as sector offset / 512,
    // positions the window the bytes are shown through.
    tagParsed parsed{CreateAt(CreateFileParserMftRecord, offset, "mft"), 0};
    parsed.status = RateAndParse(*parsed.parser, *MakeWindow(bytes, offset / 512, 512), offset);
    return parsed;
}

TEST(CDRFileParserMftRecordTest, RatesRecordHeaders)
{
    struct tagCase {
        const char* why;
        uint32_t allocated;
        uint8_t usaOffsetLow;
        bool signature;
        int expected;
        // 4096 is what GetRecordSize gives whenever the rating sets no size.
        unsigned long long recordSize;  // after the rating
    };
    const tagCase kCases[] = {
        {"1024 bytes, sequence at 0x30", 1024, 0x30, true, 3, 1024},
        {"4096 bytes, sequence at 0x30", 4096, 0x30, true, 3, 4096},
        {"sequence at 0x2A: size read while parsing", 1024, 0x2A, true, 1, 4096},
        {"512 bytes", 512, 0x30, true, 0, 4096},
        {"1536 bytes", 1536, 0x30, true, 0, 4096},
        {"above 8192 bytes", 9216, 0x30, true, 0, 4096},
        {"no FILE signature", 1024, 0x30, false, 0, 4096},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = NamedRecord(41, "a.txt");
        // The allocated size field of the record header sits at 0x1C.
        PutLe32(bytes, 0x1C, c.allocated);
        // Only the low byte of the update-sequence offset at byte 4 is changed.
        bytes[4] = c.usaOffsetLow;
        // Changing the first byte breaks the FILE signature.
        if (!c.signature) bytes[0] = 'B';
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserMftRecord, 0, "mft");
        long long size = 0;
        // 3 for a sound header with the sequence at 0x30, 1 where the size must wait for the
        // parse, 0 for sizes that are not 1024 or 4096 or that pass 8192.
        EXPECT_EQ(parser->CheckFileFormat(bytes.data(), 1024, size, 0), c.expected);
        EXPECT_EQ(static_cast<CDRFileParserMftRecord*>(parser.Get())->GetRecordSize(), c.recordSize);
        if (c.expected > 0) {
            // A rated record already gives its number to the node.
            EXPECT_EQ(NodeOf(*parser)->GetNodeIndex(), 41u);
        }
    }
}

// The update sequence is put back in the parser's own copy: the record
// decodes whole (its name runs over the first sector's tail), and the
// window, which every other parser shares, keeps the bytes as stored.
TEST(CDRFileParserMftRecordTest, FixesUpItsOwnCopyOnly)
{
    std::string name;
    // A name of 150 letters takes 300 bytes as UTF-16, enough to cross the first sector's last two
    // bytes, which the update sequence replaces when stored.
    for (int k = 0; k < 150; ++k) name += static_cast<char>('a' + k % 26);
    const std::vector<uint8_t> stored = NamedRecord(41, name);
    // 1 MiB, so the record sits at sector 2048.
    const unsigned long long offset = 1 << 20;
    CDRRefPtr<IDRShareMemory> window = MakeWindow(stored, offset / 512, 512);
    CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserMftRecord, offset, "mft");
    ASSERT_EQ(RateAndParse(*parser, *window, offset), kParsed);
    void* buffer = nullptr;
    const int length = window->GetBuffer(buffer);
    // The shared window still holds the stored bytes, with the sequence numbers at the sector
    // tails.
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length), stored);

    IDRFileNode* node = NodeOf(*parser);
    CDRRefPtr<IDRFileInfo> record = NodeRecord(*node, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(RecordName(*record), name);
    EXPECT_EQ(record->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFile));
    // The position is given in 512-byte sectors: 1048576 / 512 = 2048.
    EXPECT_EQ(record->GetFilePosition(), offset / 512);
    EXPECT_EQ(record->GetFilePositionType(), 4u);
    // Times and parent number come from the helper that builds the file-name value.
    EXPECT_EQ(record->GetCreateTime(), 111u);
    EXPECT_EQ(record->GetModifyTime(), 222u);
    EXPECT_EQ(record->GetAccessTime(), 333u);
    EXPECT_EQ(record->GetFileSize(), 100u) << "no data attribute: the size the name keeps";
    EXPECT_EQ(node->GetNodeIndex(), 41u);
    EXPECT_EQ(node->GetNodeParentIndex(), 5u);
    EXPECT_EQ(node->GetNodeIndexType(), 0u);
    // The node's custom bytes, read back by offset below.
    uint8_t custom[CDRFileParserMftRecord::kCustomInfoBytes] = {};
    node->GetCustomInfo(custom, sizeof(custom));
    const ByteSpan info(custom, sizeof(custom));
    // As these reads show: bytes 4 to 7 hold the record size, 8 to 15 the size, 16 to 23 the
    // record number and 24 to 31 the parent number.
    EXPECT_EQ(ReadLe32(info, 4), 1024u);
    EXPECT_EQ(ReadLe64(info, 8), 100u);
    EXPECT_EQ(ReadLe64(info, 16), 41u);
    EXPECT_EQ(ReadLe64(info, 24), 5u);
}

TEST(CDRFileParserMftRecordTest, RecordWithATornSectorIsRejected)
{
    std::vector<uint8_t> bytes = NamedRecord(41, "a.txt");
    // The second sector's last bytes no longer match the update sequence, so the fix-up fails and
    // the record is refused.
    bytes[1022] ^= 0xFF;
    EXPECT_EQ(ParseAt(bytes, 0).status, kRejected);
}

TEST(CDRFileParserMftRecordTest, DeletedStateFollowsTheRecordFlags)
{
    struct tagCase {
        const char* why;
        uint16_t flags;
        unsigned long long deleted;
    };
    const tagCase kCases[] = {
        {"file in use", 0x0001, 0},
        {"folder in use", 0x0003, 0},
        {"file not in use", 0x0000, 1},
        {"folder not in use", 0x0002, 1},
        {"other bits: left as created", 0x0005, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = NamedRecord(41, "a.txt");
        // The record header's flags at 0x16: bit 0 in use, bit 1 folder.
        PutLe16(bytes, 0x16, c.flags);
        const tagParsed parsed = ParseAt(bytes, 0);
        ASSERT_EQ(parsed.status, kParsed);
        // Both deleted states follow bit 0 when only bits 0 and 1 are used; any other bit keeps
        // the value the record was created with.
        EXPECT_EQ(parsed.record()->GetIsFileDeleted(), c.deleted);
        EXPECT_EQ(parsed.record()->GetIsOriginDeleted(), c.deleted);
        // The record header's folder bit does not change the type.
        EXPECT_EQ(parsed.record()->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFile))
            << "file or folder follows the name's flags";
    }
}

// The name is read inside the file-name value: no more units than the name
// length gives, and no more than the value holds after offset 0x42.
TEST(CDRFileParserMftRecordTest, NameIsReadWithinTheFileNameValue)
{
    struct tagCase {
        const char* why;
        std::string name;
        int nameLength;  // -1: the name's own
        const char* expected;
    };
    const tagCase kCases[] = {
        {"whole name", "report.doc", -1, "report.doc"},
        {"name length shorter than the units", "abcdefgh", 3, "abc"},
        {"name length past the value", "abcde", 200, "abcde"},
        {"empty name: named by its sector", "", -1, "File2048"},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> value = FileNameValue(c.name, 1);
        // The name length is the byte at 0x40 of the value, counted in UTF-16 units.
        if (c.nameLength >= 0) value[0x40] = static_cast<uint8_t>(c.nameLength);
        std::vector<uint8_t> bytes = SealedFileRecord(41, value);
        // Bytes after the value inside the record are not part of the name.
        const tagParsed parsed = ParseAt(bytes, 1 << 20);
        ASSERT_EQ(parsed.status, kParsed);
        EXPECT_EQ(RecordName(*parsed.record()), c.expected);
    }
}

TEST(CDRFileParserMftRecordTest, FileNameValueTooShortGivesNoRecord)
{
    // 0x42 bytes are the least a file-name value holds before its name.
    std::vector<uint8_t> value = FileNameValue("", 1);
    // 60 bytes, short of the 0x42 needed before the name, so no record is made and the parse ends
    // rejected.
    value.resize(60);
    const tagParsed parsed = ParseAt(SealedFileRecord(41, value), 0);
    EXPECT_EQ(parsed.status, kRejected);
    EXPECT_FALSE(parsed.record());
}

TEST(CDRFileParserMftRecordTest, FolderFollowsTheNameFlags)
{
    std::vector<uint8_t> value = FileNameValue("docs", 1);
    // The attribute flags of the file-name value at 0x38; this bit marks a folder.
    PutLe32(value, 0x38, 0x10000000);
    const tagParsed parsed = ParseAt(SealedFileRecord(41, value), 0);
    ASSERT_EQ(parsed.status, kParsed);
    EXPECT_EQ(parsed.record()->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFolder));
}

TEST(CDRFileParserMftRecordTest, RecordSizeReadFromAnOddHeader)
{
    // An update sequence at 0x2A (records without a number field) leaves
    // the size, 2048 bytes here, to the parse.
    constexpr size_t kUsa = 0x2A;
    constexpr uint16_t kSequence = 0x0101;
    // A record of 2048 bytes spans four 512-byte sectors, so its update sequence holds a number
    // and four saved pairs.
    tagTestRecord record = MakeTestRecord(2048);
    PutLe16(record.bytes, 4, kUsa);
    // Attributes begin at 0x38 here, after the 0x2A sequence and its five entries.
    record.next = 0x38;
    // The header field at 0x14 tells where the first attribute begins.
    PutLe16(record.bytes, 0x14, 0x38);
    AddResident(record, kNtfsFileName, FileNameValue("odd.bin", 1));
    std::vector<uint8_t>& bytes = record.bytes;
    // All ones closes the attribute list.
    PutLe32(bytes, record.next, 0xFFFFFFFF);
    PutLe16(bytes, kUsa, kSequence);
    // Each sector's last two bytes move into the array after the sequence number and are replaced
    // by it: k = 0 uses bytes 510 and 511, k = 3 bytes 2046 and 2047.
    for (size_t k = 0; k < 4; ++k) {
        const size_t tail = (k + 1) * 512 - 2;
        bytes[kUsa + 2 + 2 * k] = bytes[tail];
        bytes[kUsa + 3 + 2 * k] = bytes[tail + 1];
        PutLe16(bytes, tail, kSequence);
    }
    // Until the size is known a record is read as 4096 bytes.
    bytes.resize(4096, 0);
    const tagParsed parsed = ParseAt(bytes, 0);
    ASSERT_EQ(parsed.status, kParsed);
    EXPECT_EQ(static_cast<CDRFileParserMftRecord*>(parsed.parser.Get())->GetRecordSize(), 2048u);
    EXPECT_EQ(RecordName(*parsed.record()), "odd.bin");
}

TEST(CDRFileParserMftRecordTest, RecordsOneRecordSizeApartFormARun)
{
    struct tagCase {
        const char* why;
        uint32_t secondNumber;
        unsigned long long gap;
        int groupType;
        bool follows;
    };
    const tagCase kCases[] = {
        {"consecutive", 42, 1024, FILE_NODE_GROUP_TYPE_RUN, true},
        {"two records apart", 42, 2048, FILE_NODE_GROUP_TYPE_SINGLE, false},
        {"a number skipped", 43, 1024, FILE_NODE_GROUP_TYPE_SINGLE, false},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // Both records sit at 4096 and after; the second must be one record size further and carry
        // the next number to count as a run.
        const tagParsed first = ParseAt(NamedRecord(41, "a"), 4096);
        const tagParsed second = ParseAt(NamedRecord(c.secondNumber, "b"), 4096 + c.gap);
        ASSERT_EQ(first.status, kParsed);
        ASSERT_EQ(second.status, kParsed);
        EXPECT_EQ(second.node()->GetNodeGroupType(first.node()), c.groupType);
        EXPECT_EQ(second.node()->CanBeInsertAfter(first.node(), 0), c.follows);
    }
    const tagParsed alone = ParseAt(NamedRecord(41, "a"), 4096);
    // With no previous node the group type is still a run, yet nothing can be inserted after null.
    EXPECT_EQ(alone.node()->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_RUN);
    EXPECT_FALSE(alone.node()->CanBeInsertAfter(nullptr, 0));
}

// Record 0 at 3 GiB whose data starts at cluster 786432 of 4096 bytes: the
// volume begins at byte 0; its three runs are handed out once.
TEST(CDRFileParserMftRecordTest, MftRecordGivesItsRunsAndTheVolumeStart)
{
    tagTestRecord record = MakeTestRecord(1024);
    AddResident(record, kNtfsStandardInformation, StandardInformationValue());
    AddResident(record, kNtfsFileName, FileNameValue("$MFT", 3, 0, 0, 5));
    // 16 clusters at 786432, 16 more 64 clusters on, 32 more 64 on again.
    const std::vector<uint8_t> runs = {0x31, 0x10, 0x00, 0x00, 0x0C, 0x21, 0x10, 0x40, 0x00, 0x21, 0x20, 0x40, 0x00};
    // Clusters 0 to 63 of the data: 16 + 16 + 32 = 64 clusters of 4096 bytes.
    AddNonResident(record, kNtfsData, 0, 63, 64 * 4096, 64 * 4096, runs);
    SealTestRecord(record);
    // 3 GiB, and 786432 clusters of 4096 bytes reach exactly 3221225472, so the volume start works
    // out to byte 0.
    const unsigned long long position = 3221225472ull;
    const tagParsed parsed = ParseAt(record.bytes, position);
    ASSERT_EQ(parsed.status, kParsed);
    IDRFileNode* node = parsed.node();
    EXPECT_EQ(node->GetNodeIndex(), 0u);
    EXPECT_EQ(node->GetPartitionOffset(), 0);
    EXPECT_EQ(node->IsSupportTest(0), 1);
    EXPECT_EQ(node->IsSupportTest(4096), -1);
    CLUSER_SECTOR_INDEX* out = nullptr;
    // Three runs, one per entry of the run list.
    ASSERT_EQ(node->GetClusersBuffer(out), 3);
    EXPECT_EQ(out[0].firstCluster, 786432);
    EXPECT_EQ(out[0].clusterCount, 16u);
    EXPECT_EQ(node->ClearBuffer(), 0);
    // After ClearBuffer the runs are gone, so they are handed out only once.
    EXPECT_EQ(node->GetClusersBuffer(out), -1);
    uint8_t custom[CDRFileParserMftRecord::kCustomInfoBytes] = {};
    node->GetCustomInfo(custom, sizeof(custom));
    // The custom bytes hold 4096 at offset 0 and the data's first cluster at offset 32.
    EXPECT_EQ(ReadLe32(ByteSpan(custom, sizeof(custom)), 0), 4096u);
    EXPECT_EQ(ReadLe64(ByteSpan(custom, sizeof(custom)), 32), 786432u);
}

class CNtfsRecordScan : public ::testing::TestWithParam<unsigned> {};

// MFT records of an mkntfs volume at sector 2048: $MFT hands out its runs
// and places the volume, a file copied in is named under the root folder,
// and records 0 and 1 continue one another.
TEST_P(CNtfsRecordScan, NamesAndLinksTheRecords)
{
    // Bytes per sector, 512 or 4096, for the image and the raw disk alike.
    const unsigned sectorBytes = GetParam();
    CTestFolder folder;
    // 8704 sectors: 4456448 bytes at 512-byte sectors, 35651584 at 4096.
    const uint64_t volumeBytes = 8704ull * sectorBytes;
    const std::string image = MakeNtfsImageWithHello(folder.Path(), volumeBytes, sectorBytes);
    // An empty path means no image could be made; the test stops there.
    ASSERT_FALSE(image.empty());
    // Sector 2048 of the disk, 1 MiB at 512-byte sectors and 8 MiB at 4096.
    const uint64_t volumeOffset = 2048ull * sectorBytes;
    // A single structure row for MFT records, keyed on the FILE signature at offset 0.
    CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry({{"mft", CreateFileParserMftRecord, "FILE", 0}});
    CDRRefPtr<IDRFileSystem> disk =
        MakeRawDisk(PlaceVolume(image, volumeOffset, volumeOffset + volumeBytes), sectorBytes);
    CParserScanDriver driver(*registry, *disk);
    // The boot sector and the MFT lie in the volume's first MiB.
    driver.Scan(volumeOffset, volumeOffset + (1 << 20));

    // Only parsers that completed and are of the mft type are looked at.
    const std::vector<IDRFileParser*> records = CompleteOfType(driver.Structures(), "mft");
    IDRFileNode* mft = nullptr;
    IDRFileNode* mirror = nullptr;
    IDRFileNode* hello = nullptr;
    for (IDRFileParser* parser : records) {
        IDRFileNode* node = NodeOf(*parser);
        const std::string name = RecordName(*NodeRecord(*node, 0));
        if (name == "$MFT") mft = node;
        if (name == "$MFTMirr") mirror = node;
        if (name == "hello.txt") hello = node;
    }
    ASSERT_TRUE(mft && mirror && hello);
    EXPECT_EQ(mft->GetNodeIndex(), 0u);
    // Record 0 places the volume where the image was put on the disk.
    EXPECT_EQ(mft->GetPartitionOffset(), static_cast<long long>(volumeOffset));
    CLUSER_SECTOR_INDEX* runs = nullptr;
    EXPECT_GE(mft->GetClusersBuffer(runs), 1);
    // Record 1 follows record 0 in one run.
    EXPECT_EQ(mirror->GetNodeGroupType(mft), FILE_NODE_GROUP_TYPE_RUN);
    EXPECT_TRUE(mirror->CanBeInsertAfter(mft, 0));
    // 5 is the root folder's record number in NTFS, so the file sits in the root.
    EXPECT_EQ(hello->GetNodeParentIndex(), 5u);
    EXPECT_EQ(NodeRecord(*hello, 0)->GetFileSize(), 100u);
    EXPECT_EQ(NodeRecord(*hello, 0)->GetIsFileDeleted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, CNtfsRecordScan, ::testing::Values(512u, 4096u));

}  // namespace
}  // namespace NORV
