// One MFT record turned into the fast scan's file record: its name (also
// from an extension record), times, deleted marks, kind and size.
#include "Scaner/CDRNtfsRecordReader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FileSystemCommon/CDRMftRecord.h"
#include "NtfsRecordBytes.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// Two different creation times, so each case shows whether the times came from standard
// information or from the file name.
constexpr uint64_t kStdCreate = 0x01D1000000000001ull;
constexpr uint64_t kNameCreate = 0x01D2000000000001ull;
constexpr int kFileNameCreateOffset = 8;

std::vector<uint8_t> Standard(size_t bytes = 72)
{
    // Each time is written only if the value is long enough. Standard(32) holds the fields at 0, 8
    // and 0x18, yet is still under the 40 bytes the cases need.
    std::vector<uint8_t> value(bytes, 0);
    if (bytes >= 8) PutLe64(value, 0, kStdCreate);
    if (bytes >= 16) PutLe64(value, 8, kStdCreate + 1);
    if (bytes >= 0x20) PutLe64(value, 0x18, kStdCreate + 2);
    return value;
}

std::vector<uint8_t> Name(const std::string& name, uint64_t realBytes = 0, bool folder = false)
{
    // The parent 5 given here is what every case expects as parentNumber.
    std::vector<uint8_t> value = FileNameValue(name, 1, 0, realBytes, 5);
    PutLe64(value, kFileNameCreateOffset, kNameCreate);
    PutLe64(value, 0x10, kNameCreate + 1);
    PutLe64(value, 0x20, kNameCreate + 2);
    // With 0x10000000 at 0x38 of the name value, the reader reports kDRFileTypeFolder.
    if (folder) PutLe32(value, 0x38, 0x10000000);
    return value;
}

// A sealed record, then fixed up as the pass reads it.
std::vector<uint8_t> Fixed(tagTestRecord& record, uint16_t flags = 1, uint32_t number = 40)
{
    // The flags at 0x16 are what the deleted cases vary. The number at 0x2C comes back as
    // scanned.number.
    PutLe16(record.bytes, 0x16, flags);
    PutLe32(record.bytes, 0x2C, number);
    SealTestRecord(record);
    // Fails the test if sealing gave a record bIsMftRecord rejects at 512-byte sectors.
    EXPECT_TRUE(bIsMftRecord(record.bytes.data(), static_cast<int>(record.bytes.size()), 512, true));
    return record.bytes;
}

// made is Read's result. scanned is only checked when it is true.
struct tagRead {
    bool made = false;
    tagNtfsScannedRecord scanned;
};

tagRead ReadRecord(const std::vector<uint8_t>& bytes, uint64_t index = 37,
                   const std::map<uint64_t, std::vector<uint8_t>>& others = {})
{
    // The callback serves extension records by slot from others, returning false for any slot not
    // there.
    CDRNtfsRecordReader reader(nullptr, 512, 100, [&](uint64_t slot, std::vector<unsigned char>& out) {
        const auto found = others.find(slot);
        if (found == others.end()) return false;
        out = found->second;
        return true;
    });
    tagRead read;
    // index is the slot. The default 37 shows up in "ScanFile37".
    read.made = reader.Read(bytes, index, read.scanned);
    return read;
}

TEST(CDRNtfsRecordReader, NamesTimesAndKinds)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> standard;  // empty: none
        std::vector<uint8_t> name;
        bool made;
        std::string expectedName;
        uint64_t created;
        uint64_t type;
    };
    // clang-format off
    const Case kCases[] = {
        {"a plain file", Standard(), Name("report.txt"), true, "report.txt", kStdCreate, kDRFileTypeFile},
        {"a folder by its name's flags", Standard(), Name("photos", 0, true), true, "photos", kStdCreate,
         kDRFileTypeFolder},
        {"an empty name is made from the index", Standard(), Name(""), true, "ScanFile37", kStdCreate,
         kDRFileTypeFile},
        {"no standard information: times from the name", {}, Name("a"), true, "a", kNameCreate, kDRFileTypeFile},
        {"standard information under 40 bytes: times from the name", Standard(32), Name("b"), true, "b",
         kNameCreate, kDRFileTypeFile},
        {"a file name value under 66 bytes", Standard(), std::vector<uint8_t>(60, 0), false, "", 0, 0},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagTestRecord record = MakeTestRecord();
        if (!c.standard.empty()) AddResident(record, kNtfsStandardInformation, c.standard);
        AddResident(record, kNtfsFileName, c.name);
        const tagRead read = ReadRecord(Fixed(record));
        ASSERT_EQ(read.made, c.made);
        // A rejected record leaves nothing else to check.
        if (!c.made) continue;
        EXPECT_EQ(read.scanned.name, c.expectedName);
        EXPECT_EQ(read.scanned.file->GetCreateTime(), c.created);
        EXPECT_EQ(read.scanned.file->GetFileType(), c.type);
        EXPECT_EQ(read.scanned.parentNumber, 5u);
        EXPECT_EQ(read.scanned.number, 40u);
    }
}

TEST(CDRNtfsRecordReader, DeletedMarksFollowTheInUseFlag)
{
    struct Case {
        const char* why;
        uint16_t flags;
        uint64_t deleted;
    };
    // Bit 0 alone decides: flags 0 and 2 give deleted 1, and 1 and 3 give 0, whatever the folder
    // bit.
    const Case kCases[] = {
        {"not in use", 0, 1},
        {"in use", 1, 0},
        {"a folder not in use", 2, 1},
        {"a folder in use", 3, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagTestRecord record = MakeTestRecord();
        AddResident(record, kNtfsFileName, Name("f"));
        const tagRead read = ReadRecord(Fixed(record, c.flags));
        ASSERT_TRUE(read.made);
        EXPECT_EQ(read.scanned.file->GetIsFileDeleted(), c.deleted);
        // Both deleted marks follow the same bit.
        EXPECT_EQ(read.scanned.file->GetIsOriginDeleted(), c.deleted);
    }
}

TEST(CDRNtfsRecordReader, SizeComesFromTheUnnamedData)
{
    struct Case {
        const char* why;
        bool namedFirst;
        size_t residentBytes;  // 0: no unnamed data
        uint64_t nameRealBytes;
        uint64_t size;
    };
    const Case kCases[] = {
        {"resident data", false, 300, 0, 300},
        {"a named stream sorted first lends nothing", true, 300, 0, 300},
        {"no data: the name's real size", false, 0, 4444, 4444},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagTestRecord record = MakeTestRecord();
        AddResident(record, kNtfsFileName, Name("f", c.nameRealBytes));
        if (c.namedFirst) {
            // A 9-byte value. The byte at +9 and the 16-bit field at +0x0A make it a stream with a
            // one-character name.
            const size_t at = AddResident(record, kNtfsData, std::vector<uint8_t>(9, 'n'));
            record.bytes[at + 9] = 1;  // a one-character stream name
            PutLe16(record.bytes, at + 0x0A, 0x18);
        }
        // When namedFirst is set, the unnamed data follows the named stream, so the reader must
        // pass over the named one.
        if (c.residentBytes != 0) AddResident(record, kNtfsData, std::vector<uint8_t>(c.residentBytes, 'd'));
        const tagRead read = ReadRecord(Fixed(record));
        ASSERT_TRUE(read.made);
        // 300 in both data cases, else 4444 from the name.
        EXPECT_EQ(read.scanned.file->GetFileSize(), c.size);
    }
}

// An attribute-list entry: type, length, no name, start VCN 0, record, id.
std::vector<uint8_t> ListEntry(uint32_t type, uint64_t record, uint16_t attributeId)
{
    // 32 bytes, with 32 in the length field at 4, the record at 16 and the attribute id at 24.
    std::vector<uint8_t> entry(32, 0);
    PutLe32(entry, 0, type);
    PutLe16(entry, 4, 32);
    entry[7] = 26;
    PutLe64(entry, 16, record);
    PutLe16(entry, 24, attributeId);
    return entry;
}

TEST(CDRNtfsRecordReader, NameAndSizeFromExtensionRecords)
{
    tagTestRecord extension = MakeTestRecord();
    AddResident(extension, kNtfsFileName, Name("a long name kept elsewhere.txt"));  // attribute id 0
    AddResident(extension, kNtfsData, std::vector<uint8_t>(777, 'x'));              // attribute id 1
    const std::vector<uint8_t> extensionBytes = Fixed(extension, 1, 60);

    tagTestRecord base = MakeTestRecord();
    AddResident(base, kNtfsStandardInformation, Standard());
    // Both entries point at record 60, with ids 0 and 1 matching the extension's attributes.
    std::vector<uint8_t> list = ListEntry(kNtfsFileName, 60, 0);
    const std::vector<uint8_t> data = ListEntry(kNtfsData, 60, 1);
    list.insert(list.end(), data.begin(), data.end());
    AddResident(base, kNtfsAttributeList, list);
    // A name in the base record too, which the extension's long name must win over.
    AddResident(base, kNtfsFileName, Name("SHORT~1.TXT"));
    const std::vector<uint8_t> baseBytes = Fixed(base);

    // Slot 60 is served from the extension's bytes.
    const tagRead read = ReadRecord(baseBytes, 37, {{60, extensionBytes}});
    ASSERT_TRUE(read.made);
    EXPECT_EQ(read.scanned.name, "a long name kept elsewhere.txt");
    EXPECT_EQ(read.scanned.file->GetFileSize(), 777u);
    EXPECT_FALSE(ReadRecord(baseBytes, 37, {}).made) << "an extension record that cannot be read skips the index";
}

}  // namespace
}  // namespace NORV
