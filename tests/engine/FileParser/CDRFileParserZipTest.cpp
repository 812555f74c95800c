/*
 * Tests the ZIP parser against fixture archives and against archives built byte by byte. Archive
 * lays out the local records with their data and optional descriptors, then the central headers,
 * then the end record. The cases check the carved size, that nothing is carved when the end record
 * is missing or cannot be reached, and what CheckFileFormat rates and reports for one local
 * header. Three registry entries share CreateFileParserZip, one for each record signature.
 */
#include "FileParser/CDRFileParserZip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
// Carving reads the disk in windows of this size; fixtures straddle a window boundary so that
// records are split between two windows.
constexpr uint64_t kWindow = 64 * 1024;

CDRRefPtr<CDRFileParserMgr> ZipRegistry()
{
    // The three tags are the little-endian bytes of signatures written below: local header
    // 0x04034B50, data descriptor 0x08074B50 and end record 0x06054B50.
    return MakeRegistry({{MakeFileTypeId("zip"), CreateFileParserZip, 0, "PK\x03\x04"},
                         {MakeFileTypeId("zip", 1), CreateFileParserZip, 0, "PK\x07\x08"},
                         {MakeFileTypeId("zip", 2), CreateFileParserZip, 0, "PK\x05\x06"}});
}

// A carved file is named after its first sector: offset 512 gives "1.zip".
std::string ZipName(uint64_t offset) { return std::to_string(offset / kSector) + ".zip"; }

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

struct tagEntry {
    std::string name;
    uint32_t dataBytes;
    // Bit 8 makes Archive append a data descriptor after this entry's data.
    uint16_t flags = 0;
    uint32_t sizeInHeader = ~0u;  // the data size unless set
    // Raw extra-field bytes, written after the name; their count goes at offset 28.
    std::vector<uint8_t> extra = {};
};

// Only the signature, version, flags, compressed size at 18, name length at 26 and extra length at
// 28 are set, so the CRC and the uncompressed size stay zero. The record is 30 + name + extra
// bytes long.
std::vector<uint8_t> LocalHeader(const tagEntry& e)
{
    std::vector<uint8_t> h(30, 0);
    PutLe32(h, 0, 0x04034B50);
    PutLe16(h, 4, 20);
    PutLe16(h, 6, e.flags);
    PutLe32(h, 18, e.sizeInHeader == ~0u ? e.dataBytes : e.sizeInHeader);
    PutLe16(h, 26, static_cast<uint16_t>(e.name.size()));
    PutLe16(h, 28, static_cast<uint16_t>(e.extra.size()));
    h.insert(h.end(), e.name.begin(), e.name.end());
    Append(h, e.extra);
    return h;
}

// 46 bytes plus the name; only the signature and the name length are set, so the extra and comment
// lengths are zero.
std::vector<uint8_t> CentralHeader(const std::string& name)
{
    std::vector<uint8_t> h(46, 0);
    PutLe32(h, 0, 0x02014B50);
    PutLe16(h, 28, static_cast<uint16_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    return h;
}

// 22 bytes, then commentBytes bytes of 'c'. The directory count, size and offset fields stay zero;
// only the comment length at 20 is set.
std::vector<uint8_t> EndRecord(uint16_t commentBytes = 0)
{
    std::vector<uint8_t> h(22 + commentBytes, 'c');
    std::fill(h.begin(), h.begin() + 22, 0);
    PutLe32(h, 0, 0x06054B50);
    PutLe16(h, 20, commentBytes);
    return h;
}

// The data of an entry: never a record signature, some "P" bytes to search past.
std::vector<uint8_t> Data(uint32_t bytes)
{
    std::vector<uint8_t> data(bytes);
    // Every seventh byte is 'P' and the others fall in 'a'..'m', so no 'K' ever follows a 'P' and
    // no signature can form.
    for (uint32_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i % 7 == 0 ? 'P' : 'a' + i % 13);
    return data;
}

std::vector<uint8_t> Descriptor(uint32_t dataBytes, bool signature)
{
    // 16 bytes: the signature, a zero CRC, then both sizes. Without the signature the first four
    // bytes are dropped, leaving 12.
    std::vector<uint8_t> d(16, 0);
    PutLe32(d, 0, 0x08074B50);
    PutLe32(d, 8, dataBytes);
    PutLe32(d, 12, dataBytes);
    if (!signature) d.erase(d.begin(), d.begin() + 4);
    return d;
}

// Local records with their data and descriptors come first, then one central header per entry,
// then the end record. Only entries with flag 8 get a descriptor, and signedDescriptors applies to
// all of them.
std::vector<uint8_t> Archive(const std::vector<tagEntry>& entries, uint16_t commentBytes = 0,
                             bool signedDescriptors = true)
{
    std::vector<uint8_t> out;
    for (const tagEntry& e : entries) {
        Append(out, LocalHeader(e));
        Append(out, Data(e.dataBytes));
        if (e.flags & 8) Append(out, Descriptor(e.dataBytes, signedDescriptors));
    }
    for (const tagEntry& e : entries) Append(out, CentralHeader(e.name));
    Append(out, EndRecord(commentBytes));
    return out;
}

TEST(CDRFileParserZipTest, CarvesInfoZipArchivesByteExact)
{
    for (const char* name : {"stored.zip", "deflated.zip", "comment.zip", "streamed.zip", "odt.odt"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> zip = ReadFixture(name);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kWindow - 2 * kSector, zip);  // straddles the window boundary
        EXPECT_EQ(Carve(*ZipRegistry(), disk),
                  (std::vector<tagCarvedFile>{
                      {(kWindow - 2 * kSector) / kSector, zip.size(), ZipName(kWindow - 2 * kSector)}}));
    }
}

TEST(CDRFileParserZipTest, WalksRecordsToTheEndRecord)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // the whole file when 0
    };
    const std::vector<uint8_t> plain = Archive({{"a.txt", 100}});
    std::vector<uint8_t> trailed = plain;
    Append(trailed, Data(300));
    // The extra field is id 1 with 16 data bytes, holding two 8-byte sizes of 40.
    std::vector<uint8_t> zip64 =
        Archive({{"big.bin", 40, 0, 0xFFFFFFFF, {1, 0, 16, 0, 40, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0}}});
    // Offset 22 is the local header's uncompressed-size field; 0xFFFFFFFF there sends the reader
    // to the ZIP64 extra field.
    PutLe32(zip64, 22, 0xFFFFFFFF);
    // A ZIP64 end record (12 + 44 bytes) and its locator before the classic end record.
    std::vector<uint8_t> zip64End = Archive({{"a.txt", 100}});
    // 56 bytes of ZIP64 end record, whose size field of 44 leaves out the 12 bytes before it, then
    // the 20-byte locator. Both are inserted just before the classic 22-byte end record.
    std::vector<uint8_t> records(56 + 20, 0);
    PutLe32(records, 0, 0x06064B50);
    PutLe64(records, 4, 44);
    PutLe32(records, 56, 0x07064B50);
    zip64End.insert(zip64End.end() - 22, records.begin(), records.end());
    // clang-format off
    const Case cases[] = {
        {"one stored entry: 135 + 51 + 22", plain, 208},
        {"ZIP64 end records are walked", zip64End, 0},
        {"an archive comment of 10 bytes", Archive({{"a.txt", 100}}, 10), 218},
        {"bytes behind the end record are not counted", trailed, 208},
        {"sizes in signed descriptors, as streaming writers put them",
         Archive({{"a.txt", 3000, 8, 0}, {"b.txt", 70000, 8, 0}}), 0},
        {"sizes in descriptors without their signature",
         Archive({{"a.txt", 3000, 8, 0}, {"b.txt", 9, 8, 0}}, 0, false), 0},
        {"a descriptor behind data whose size the header gave too", Archive({{"a.txt", 500, 8}}), 0},
        {"ZIP64 sizes in the extra field", zip64, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Four windows of zeros with the file at sector 1, so the 70000-byte entry crosses window
        // boundaries.
        std::vector<uint8_t> disk(4 * kWindow, 0);
        Place(disk, kSector, c.file);
        // A size of 0 means the whole file. The one-entry archive is 30 + 5 + 100 = 135 local
        // bytes, 46 + 5 central bytes and a 22-byte end record, so 208 in all, and 10 comment
        // bytes make 218.
        const uint64_t size = c.size ? c.size : c.file.size();
        EXPECT_EQ(Carve(*ZipRegistry(), disk), (std::vector<tagCarvedFile>{{1, size, ZipName(kSector)}}));
    }
}

// An archive is complete only with its end record: the records before it
// are no whole archive, whatever follows them.
TEST(CDRFileParserZipTest, AnArchiveWithoutItsEndRecordIsNotCarved)
{
    const std::vector<uint8_t> stored = ReadFixture("stored.zip");
    const std::vector<uint8_t> firstHalf(stored.begin(), stored.begin() + stored.size() / 2);
    std::vector<uint8_t> random(4 * kWindow);
    uint32_t state = 12345;
    // A fixed-seed linear congruential generator gives the same bytes on every run; each byte is
    // bits 16 to 23 of the state.
    for (uint8_t& b : random) b = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16);
    std::vector<uint8_t> withoutEnd = Archive({{"a.txt", 100}});
    // Drops the 22-byte end record, which leaves the records up to the end of the central
    // directory.
    withoutEnd.resize(withoutEnd.size() - 22);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        // A reference: the cases refer to random and empty, which outlive the loop.
        const std::vector<uint8_t>& behind;
    };
    const std::vector<uint8_t> empty(4 * kWindow, 0);
    const Case cases[] = {
        {"the first half of an archive, then random bytes", firstHalf, random},
        {"the first half of an archive, then empty space", firstHalf, empty},
        {"records up to the central directory, then empty space", withoutEnd, empty},
        {"a short size lands in the data, which ends the walk", Archive({{"a.txt", 100, 0, 90}}), empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The file overwrites the start of a copy of the filler, so the disk holds the file
        // followed by random or zero bytes.
        std::vector<uint8_t> disk = c.behind;
        Place(disk, 0, c.file);
        const tagOnlyParserEnd end = CarveWithOneParser(*ZipRegistry(), disk);
        // No case holds a complete archive, so each must end with END and no record. In the
        // short-size case the header says 90, so the next record is sought at 30 + 5 + 90 = 125,
        // ten bytes before the data ends.
        EXPECT_EQ(end.status, PARSER_STAT_RUNNING | PARSER_STAT_END);
        EXPECT_EQ(end.records, 0u);
    }
}

TEST(CDRFileParserZipTest, RatesRecordsAndReportsTheFirstRecordsLength)
{
    std::vector<uint8_t> sector(512, 0);
    // One record: 30 header bytes, a 10-byte name and 1000 data bytes, 1040 in all.
    const std::vector<uint8_t> local = LocalHeader({"0123456789", 1000});
    std::copy(local.begin(), local.end(), sector.begin());
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("zip"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserZip(&para));
    long long size = 0;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 4);
    size = 1040;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 4);
    size = 5000;
    // A size that differs drops the rating to 1 and is overwritten with the record length; a zero
    // or matching size keeps the rating at 4.
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 1);
    EXPECT_EQ(size, 1040);
    // A buffer shorter than 512 bytes rates 0.
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 511, size, 0), 0);
    // A sector that opens with the descriptor signature rates 0 for this parser.
    PutLe32(sector, 0, 0x08074B50);
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 0);
}

}  // namespace
}  // namespace NORV
