/*
 * Tests ReadPartitionTable and the checks of the GPT header, GPT entry and MBR sector views,
 * always with 512-byte sectors. Disks come from two places: images partitioned by a script through
 * PartitionImage and read from files, and disks built byte by byte in memory with MakeBootRecord
 * and MakeGptDisk. Many cases check two things on the same bytes: the verdict of a view's Check,
 * and the scheme and slices the reader returns. That shows whether the header itself is refused or
 * whether the reader refuses, trims or drops the table. The damaged cases cover values past the
 * disk's end or at the largest LBA, looping extended chains and the limit on logical partitions.
 */
#include "PartitionTable.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "DiskImageTools.h"
#include "GptHeaderView.h"
#include "MbrSectorView.h"
#include "PutBytes.h"

using namespace diskarb;

namespace {

// 16 * kMiB is 32768 sectors of 512 bytes, and 64 * kMiB is 131072.
constexpr uint64_t kMiB = 1024 * 1024;

// One expected row for ExpectEntries: content is the text PartitionContent gives, and uuid is
// compared only on GPT tables.
struct ExpectedEntry {
    uint32_t number;
    uint64_t startSector;
    uint64_t sectorCount;
    std::string content;
    std::string uuid;
    std::string name;
};

// The size is asserted first so the loop never indexes past the entries; a failed ASSERT here
// returns only from this helper, and the calling test goes on.
void ExpectEntries(const PartitionTable& table, const std::vector<ExpectedEntry>& expected)
{
    ASSERT_EQ(table.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const PartitionEntry& e = table.entries[i];
        EXPECT_EQ(e.number, expected[i].number);
        EXPECT_EQ(e.startSector, expected[i].startSector);
        EXPECT_EQ(e.sectorCount, expected[i].sectorCount);
        EXPECT_EQ(PartitionContent(table.scheme, e), expected[i].content);
        // MBR entries carry no unique GUID, so MBR rows leave uuid empty and it is not compared.
        if (table.scheme == eTableScheme::Gpt) {
            EXPECT_EQ(GuidText(e.uniqueGuid), expected[i].uuid);
        }
        EXPECT_EQ(e.name, expected[i].name);
    }
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function.
PartitionTable ReadImage(const std::string& path)
{
    CFileByteSource disk(path);
    EXPECT_TRUE(disk.IsOpen());
    return ReadPartitionTable(disk, 512);
}

// A 16 MiB sparse image with a GPT holding partitions 1 and 4 only: the script names each
// partition by the image path followed by its number, so slots 2 and 3 stay empty.
class GptImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeSparseFile(m_image, 16 * kMiB));
        const std::string script =
            "label: gpt\n"
            "label-id: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\n" +
            m_image +
            "1 : start=2048, size=4096, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, "
            "uuid=21EC2020-3AEA-1069-A2DD-08002B30309D, name=\"Photos \xC3\xA4\"\n" +
            m_image +
            "4 : start=8192, size=8192, type=7C3457EF-0000-11AA-AA11-00306543ECAC, "
            "uuid=B6FA30E4-2D2C-4B1E-9E5A-3C4D5E6F7A8B\n";
        ASSERT_TRUE(PartitionImage(m_image, script));
        // 32768 sectors, so the last LBA is 32767, where the backup header sits and where the
        // tests wipe it.
        m_lastLba = 16 * kMiB / 512 - 1;
    }

    // Replaces a 32-bit header field of the header at lba and fixes the header's CRC.
    void PatchHeader(uint64_t lba, size_t offset, uint32_t value)
    {
        // 92 bytes is the header size this table declares, and it is the span the header CRC
        // covers.
        std::vector<uint8_t> header = ReadFileBytes(m_image, lba * 512, 92);
        PutLe32(header, offset, value);
        // The CRC field at offset 16 must be zero while the CRC is computed, or the new CRC would
        // cover the old one.
        PutLe32(header, 16, 0);
        PutLe32(header, 16, static_cast<uint32_t>(crc32(0, header.data(), 92)));
        ASSERT_TRUE(WriteFileBytes(m_image, lba * 512, header));
    }

    // Zeroing LBA 1 removes the primary header, and zeroing m_lastLba removes the backup.
    void WipeSector(uint64_t lba) { ASSERT_TRUE(WriteFileBytes(m_image, lba * 512, std::vector<uint8_t>(512, 0))); }

    CTestFolder m_dir;
    // m_dir is declared, and so constructed, before m_image, which takes its path from it.
    std::string m_image = m_dir.File("gpt.img");
    uint64_t m_lastLba = 0;
    const std::vector<ExpectedEntry> m_expected = {
        {1, 2048, 4096, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "21EC2020-3AEA-1069-A2DD-08002B30309D",
         "Photos \xC3\xA4"},
        {4, 8192, 8192, "7C3457EF-0000-11AA-AA11-00306543ECAC", "B6FA30E4-2D2C-4B1E-9E5A-3C4D5E6F7A8B", ""},
    };
};

TEST_F(GptImage, ReadsStartsSizesTypesAndIdentifiers)
{
    PartitionTable table = ReadImage(m_image);
    EXPECT_EQ(table.scheme, eTableScheme::Gpt);
    EXPECT_EQ(GuidText(table.diskGuid), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    ExpectEntries(table, m_expected);
}

// Only the primary header is wiped; the same entries come back from the backup at the last LBA.
TEST_F(GptImage, BackupHeaderStandsInForADamagedPrimary)
{
    WipeSector(1);
    ExpectEntries(ReadImage(m_image), m_expected);
}

// Header offsets patched: 12 is the header size, 24 the LBA the header names, 80 the entry count,
// 84 the entry size and 88 the entry array CRC. For example, 100000 entries of 128 bytes make
// 12800000 bytes, past 1 MiB (1048576).
TEST_F(GptImage, HeaderChecksRejectDamagedFields)
{
    struct Case {
        const char* why;
        size_t offset;
        uint32_t value;
        eGptHeaderCheck expected;  // Ok: the header passes, the reader refuses the table
    };
    const Case kCases[] = {
        {"header smaller than its fields", 12, 60, eGptHeaderCheck::BadHeaderSize},
        {"header larger than its sector", 12, 600, eGptHeaderCheck::BadHeaderSize},
        {"header read from another LBA than it names", 24, 7, eGptHeaderCheck::WrongLba},
        {"entries smaller than 128 bytes", 84, 64, eGptHeaderCheck::BadEntrySize},
        {"entry array above 1 MiB", 80, 100000, eGptHeaderCheck::TooManyEntries},
        {"entry array CRC does not match", 88, 0x12345678, eGptHeaderCheck::Ok},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Runs SetUp again so each case patches a freshly partitioned image, not the one the
        // previous case left.
        SetUp();
        WipeSector(m_lastLba);  // no backup to fall back on
        PatchHeader(1, c.offset, c.value);
        // Check sees only the 512 bytes at LBA 1 and is told that it was read from LBA 1.
        EXPECT_EQ(CGptHeaderView::Check(ByteSpan(ReadFileBytes(m_image, 512, 512)), 1), c.expected);
        PartitionTable table = ReadImage(m_image);
        // Without a backup, every case ends with no table: in the last case the header passes but
        // the entry CRC fails in the reader.
        EXPECT_EQ(table.scheme, eTableScheme::None);
        EXPECT_TRUE(table.entries.empty());
    }
}

TEST_F(GptImage, HeaderWithAStaleCrcIsRejected)
{
    WipeSector(m_lastLba);
    std::vector<uint8_t> flipped = ReadFileBytes(m_image, 512 + 40, 1);
    // Offset 40 of the header is the low byte of the first usable LBA; the byte is changed but the
    // header CRC is not recomputed.
    flipped[0] ^= 0x01;  // first usable LBA changed, CRC left as it was
    ASSERT_TRUE(WriteFileBytes(m_image, 512 + 40, flipped));
    EXPECT_EQ(CGptHeaderView::Check(ByteSpan(ReadFileBytes(m_image, 512, 512)), 1), eGptHeaderCheck::BadHeaderCrc);
    EXPECT_EQ(ReadImage(m_image).scheme, eTableScheme::None);
}

TEST_F(GptImage, EntriesAreCutToTheDisk)
{
    // The same table on a disk that ends inside the second partition: the
    // backup header is gone with the disk's tail, the primary still reads.
    CFileByteSource file(m_image);
    // The view ends at 6 MiB (12288 sectors), so the backup at LBA 32767 lies outside it; the
    // second partition, starting at 8192, keeps 12288 - 8192 = 4096 sectors.
    CSubByteSource shorter(file, 0, 6 * kMiB);
    PartitionTable table = ReadPartitionTable(shorter, 512);
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[1].sectorCount, 6 * kMiB / 512 - 8192);
    // 3 MiB is 6144 sectors: partition 1 (2048 + 4096 = 6144) still fits exactly, and partition 4
    // starts past the end.
    CSubByteSource tiny(file, 0, 3 * kMiB);
    ASSERT_EQ(ReadPartitionTable(tiny, 512).entries.size(), 1u);  // the second starts past the end
}

// The scheme read and each slice's start and sector count, in order.
void ExpectSlices(const PartitionTable& table, eTableScheme scheme,
                  const std::vector<std::pair<uint64_t, uint64_t>>& startsAndCounts)
{
    EXPECT_EQ(table.scheme, scheme);
    ASSERT_EQ(table.entries.size(), startsAndCounts.size());
    for (size_t i = 0; i < startsAndCounts.size(); ++i) {
        EXPECT_EQ(table.entries[i].startSector, startsAndCounts[i].first);
        EXPECT_EQ(table.entries[i].sectorCount, startsAndCounts[i].second);
    }
}

// Type 5 at 22528 is the extended container for 81920 sectors; the two entries after it lie inside
// it and are read as logical partitions 5 and 6.
TEST(MbrImage, ReadsPrimaryAndLogicalPartitions)
{
    CTestFolder dir;
    std::string image = dir.File("mbr.img");
    ASSERT_TRUE(MakeSparseFile(image, 64 * kMiB));
    ASSERT_TRUE(PartitionImage(image,
                               "label: dos\n"
                               "label-id: 0x12345678\n"
                               "start=2048, size=10240, type=7, bootable\n"
                               "start=12288, size=10240, type=83\n"
                               "start=22528, size=81920, type=5\n"
                               "start=24576, size=8192, type=b\n"
                               "start=34816, size=8192, type=c\n"));
    PartitionTable table = ReadImage(image);
    EXPECT_EQ(table.scheme, eTableScheme::Mbr);
    // The 32-bit disk id fills the first group of the GUID text, and the other groups are zero.
    EXPECT_EQ(GuidText(table.diskGuid), "12345678-0000-0000-0000-000000000000");
    // The extended container itself is no slice; its logical partitions count from 5.
    ExpectEntries(table, {{1, 2048, 10240, "Windows_NTFS", "", ""},
                          {2, 12288, 10240, "Linux", "", ""},
                          {5, 24576, 8192, "DOS_FAT_32", "", ""},
                          {6, 34816, 8192, "Windows_FAT_32", "", ""}});
}

// A boot record built by hand: entries of (status, type, start, count).
struct RawEntry {
    uint8_t status;
    uint8_t type;
    uint32_t start;
    uint32_t count;
};

// Each entry takes 16 bytes from offset 446: status at +0, type at +4, start at +8 and count at
// +12, little-endian; CHS bytes stay zero. Callers pass at most four entries, because a fifth
// would reach the signature at 510.
std::vector<uint8_t> MakeBootRecord(const std::vector<RawEntry>& entries)
{
    std::vector<uint8_t> sector(512, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t off = 446 + i * 16;
        sector[off] = entries[i].status;
        sector[off + 4] = entries[i].type;
        PutLe32(sector, off + 8, entries[i].start);
        PutLe32(sector, off + 12, entries[i].count);
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

// In a disk of 1000 sectors, an entry at 900 for 500 sectors is cut to 1000 - 900 = 100. An entry
// starting at sector 1000 or at sector 0, or of type 0, is dropped, but the scheme stays Mbr. A
// status byte other than 0x00 or 0x80 refuses the whole record.
TEST(MbrBytes, DamagedRecordsGiveWhatIsSound)
{
    constexpr uint32_t kDiskSectors = 1000;
    struct Case {
        const char* why;
        std::vector<RawEntry> entries;
        bool signature;
        eMbrSectorCheck check;
        eTableScheme scheme;
        std::vector<std::pair<uint64_t, uint64_t>> startsAndCounts;
    };
    using R = eMbrSectorCheck;
    // clang-format off
    const Case kCases[] = {
        {"sound record", {{0x80, 0x07, 10, 100}}, true, R::Ok, eTableScheme::Mbr, {{10, 100}}},
        {"no 55 AA signature", {{0x00, 0x07, 10, 100}}, false, R::NoBootSignature, eTableScheme::None, {}},
        {"status byte of boot code", {{0x00, 0x07, 10, 100}, {0x12, 0x07, 200, 10}}, true, R::BadStatus,
         eTableScheme::None, {}},
        {"entry past the disk's end", {{0x00, 0x07, 1000, 10}}, true, R::Ok, eTableScheme::Mbr, {}},
        {"entry running past the end", {{0x00, 0x07, 900, 500}}, true, R::Ok, eTableScheme::Mbr, {{900, 100}}},
        {"entry over the boot record", {{0x00, 0x07, 0, 10}}, true, R::Ok, eTableScheme::Mbr, {}},
        {"empty entry", {{0x00, 0x00, 10, 100}}, true, R::Ok, eTableScheme::Mbr, {}},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(kDiskSectors * 512, 0);
        std::vector<uint8_t> mbr = MakeBootRecord(c.entries);
        // Clearing byte 510 breaks the 55 AA signature.
        if (!c.signature) mbr[510] = 0;
        // Check judges the sector alone, while the reader sees it as sector 0 of the whole disk.
        EXPECT_EQ(CMbrSectorView::Check(ByteSpan(mbr)), c.check);
        std::copy(mbr.begin(), mbr.end(), disk.begin());
        CMemoryByteSource source{ByteSpan(disk)};
        ExpectSlices(ReadPartitionTable(source, 512), c.scheme, c.startsAndCounts);
    }
}

// A logical start counts from its own record and a link counts from the extended start at 100. So
// record 100 gives a logical at 101 and links to 300, and record 300 gives 301 and links back to
// 300 itself. The reader stops there instead of looping.
TEST(MbrBytes, ExtendedChainThatLoopsEnds)
{
    std::vector<uint8_t> disk(1000 * 512, 0);
    auto put = [&](uint64_t lba, const std::vector<uint8_t>& sector) {
        std::copy(sector.begin(), sector.end(), disk.begin() + static_cast<long>(lba * 512));
    };
    put(0, MakeBootRecord({{0x00, 0x0F, 100, 800}}));
    put(100, MakeBootRecord({{0x00, 0x83, 1, 50}, {0x00, 0x05, 200, 100}}));
    put(300, MakeBootRecord({{0x00, 0x83, 1, 50}, {0x00, 0x05, 200, 100}}));  // links to itself
    CMemoryByteSource source{ByteSpan(disk)};
    PartitionTable table = ReadPartitionTable(source, 512);
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[0].number, 5u);
    EXPECT_EQ(table.entries[0].startSector, 101u);
    EXPECT_EQ(table.entries[1].number, 6u);
    EXPECT_EQ(table.entries[1].startSector, 301u);
}

// Extended partitions at sector 100 of a 1000-sector disk: each row lists its
// boot records (sector, entries, signed) and the logical partitions read.
TEST(MbrBytes, ExtendedChainsEndAndStayInsideTheDisk)
{
    // One boot record to place: its sector, its entries and whether it keeps the 55 AA signature.
    struct Record {
        uint64_t lba;
        std::vector<RawEntry> entries;
        bool signature;
    };
    struct Logical {
        uint32_t number;
        uint64_t startSector;
        uint64_t sectorCount;
    };
    struct Case {
        const char* why;
        uint32_t extendedStart;
        std::vector<Record> records;
        std::vector<Logical> expected;
        // Defaults to Ok so most cases can omit it.
        eMbrSectorCheck lastRecord = eMbrSectorCheck::Ok;  // the check of the chain's last record
    };
    // Links count from 100: in the looping case, 100 links to 200, 200 to 300, and 300 back to
    // 200, so the chain ends after three logicals. A logical from 101 claiming 0xFFFFFFFF sectors
    // is cut to 1000 - 101 = 899. An empty slot takes no number, so the next logical is 5.
    const Case kCases[] = {
        {"sound chain of two",
         100,
         {{100, {{0, 0x83, 1, 50}, {0, 0x05, 100, 60}}, true}, {200, {{0, 0x0C, 1, 50}}, true}},
         {{5, 101, 50}, {6, 201, 50}}},
        {"a record linking back to an earlier one",
         100,
         {{100, {{0, 0x83, 1, 10}, {0, 0x05, 100, 60}}, true},
          {200, {{0, 0x83, 1, 10}, {0, 0x05, 200, 60}}, true},
          {300, {{0, 0x83, 1, 10}, {0, 0x05, 100, 60}}, true}},
         {{5, 101, 10}, {6, 201, 10}, {7, 301, 10}}},
        {"link past the disk's end", 100, {{100, {{0, 0x83, 1, 50}, {0, 0x05, 5000, 60}}, true}}, {{5, 101, 50}}},
        {"largest link", 100, {{100, {{0, 0x83, 1, 50}, {0, 0x05, 0xFFFFFFFF, 60}}, true}}, {{5, 101, 50}}},
        {"record without its signature ends the chain",
         100,
         {{100, {{0, 0x83, 1, 50}, {0, 0x05, 100, 60}}, true}, {200, {{0, 0x83, 1, 50}}, false}},
         {{5, 101, 50}},
         eMbrSectorCheck::NoBootSignature},
        {"record with boot code in a status byte ends the chain",
         100,
         {{100, {{0, 0x83, 1, 50}, {0, 0x05, 100, 60}}, true}, {200, {{0x33, 0x83, 1, 50}}, true}},
         {{5, 101, 50}},
         eMbrSectorCheck::BadStatus},
        {"logical running past the end is cut", 100, {{100, {{0, 0x83, 1, 0xFFFFFFFF}}, true}}, {{5, 101, 899}}},
        {"logical starting past the end is left out but keeps its number, as the kernel's does",
         100,
         {{100, {{0, 0x83, 0xFFFFFFFF, 10}, {0, 0x05, 100, 60}}, true}, {200, {{0, 0x83, 1, 10}}, true}},
         {{6, 201, 10}}},
        {"empty logical slot, the chain goes on",
         100,
         {{100, {{0, 0x00, 0, 0}, {0, 0x05, 100, 60}}, true}, {200, {{0, 0x07, 1, 10}}, true}},
         {{5, 201, 10}}},
        {"extended partition past the disk's end", 5000, {}, {}},
        {"extended partition at the largest start", 0xFFFFFFFF, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(1000 * 512, 0);
        auto put = [&](uint64_t lba, std::vector<uint8_t> sector, bool signature) {
            if (!signature) sector[510] = 0;
            std::copy(sector.begin(), sector.end(), disk.begin() + static_cast<long>(lba * 512));
        };
        // A bootable primary at sector 10 and a type 0x0F extended partition at extendedStart are
        // on every disk, so entries[0] is always partition 1 and the count is one more than the
        // logicals.
        put(0, MakeBootRecord({{0x80, 0x07, 10, 80}, {0x00, 0x0F, c.extendedStart, 800}}), true);
        for (const Record& r : c.records) put(r.lba, MakeBootRecord(r.entries), r.signature);
        if (!c.records.empty()) {
            const uint64_t last = c.records.back().lba;
            // The view's verdict on the chain's last record, so a chain that ends early is tied to
            // the check that refused the record.
            EXPECT_EQ(CMbrSectorView::Check(ByteSpan(disk).Sub(last * 512, 512)), c.lastRecord);
        }
        CMemoryByteSource source{ByteSpan(disk)};
        PartitionTable table = ReadPartitionTable(source, 512);
        ASSERT_EQ(table.entries.size(), c.expected.size() + 1);
        EXPECT_EQ(table.entries[0].number, 1u);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const PartitionEntry& e = table.entries[i + 1];
            EXPECT_EQ(e.number, c.expected[i].number);
            EXPECT_EQ(e.startSector, c.expected[i].startSector);
            EXPECT_EQ(e.sectorCount, c.expected[i].sectorCount);
        }
    }
}

// Record k sits at 100 + 2k and links to 2(k + 1) from the extended start, that is, to the next
// record, for 600 records. The reader stops at number 256, which is 252 logicals.
TEST(MbrBytes, EndlessChainStopsAtThePartitionLimit)
{
    constexpr uint64_t kRecords = 600;
    std::vector<uint8_t> disk((100 + 2 * kRecords + 2) * 512, 0);
    auto put = [&](uint64_t lba, const std::vector<uint8_t>& sector) {
        std::copy(sector.begin(), sector.end(), disk.begin() + static_cast<long>(lba * 512));
    };
    // The extended partition is the only entry in the boot record, so every slice read is a
    // logical partition.
    put(0, MakeBootRecord({{0x00, 0x05, 100, static_cast<uint32_t>(2 * kRecords)}}));
    for (uint32_t k = 0; k < kRecords; ++k)
        put(100 + 2 * k, MakeBootRecord({{0x00, 0x83, 1, 1}, {0x00, 0x05, 2 * (k + 1), 2}}));
    CMemoryByteSource source{ByteSpan(disk)};
    PartitionTable table = ReadPartitionTable(source, 512);
    ASSERT_EQ(table.entries.size(), 252u) << "numbers 5 to 256, as the kernel allows";
    EXPECT_EQ(table.entries.back().number, 256u);
    // The 252nd logical comes from record k = 251 at 100 + 502, and its partition starts one
    // sector later, at 603.
    EXPECT_EQ(table.entries.back().startSector, 100u + 2 * 251 + 1);
}

// A GPT disk of 1000 sectors built by hand: protective MBR, header at LBA 1
// with both CRCs right for whatever the fields say, entries at LBA 2.
struct GptHeaderFields {
    // By default there are 128 entries of 128 bytes, 16384 bytes or 32 sectors at LBAs 2 to 33, so
    // sector 34 is the first that is free.
    uint64_t entriesLba = 2;
    uint32_t entryCount = 128;
    uint32_t entryBytes = 128;
};

struct GptEntryFields {
    uint64_t firstLba;
    uint64_t lastLba;
    // An unused entry keeps an all-zero type, the mark of an empty slot.
    bool used = true;
};

// The protective entry, type 0xEE from sector 1 over 999 sectors, covers the disk after the boot
// record. The header names LBA 999 as the alternate and 34 to 966 as usable, and no backup is
// written.
std::vector<uint8_t> MakeGptDisk(const GptHeaderFields& h, const std::vector<GptEntryFields>& entries)
{
    constexpr uint64_t kSectors = 1000;
    std::vector<uint8_t> disk(kSectors * 512, 0);
    std::vector<uint8_t> mbr = MakeBootRecord({{0x00, 0xEE, 1, kSectors - 1}});
    std::copy(mbr.begin(), mbr.end(), disk.begin());

    // An array larger than the disk is only claimed: its CRC is never reached.
    const uint64_t claimedBytes = static_cast<uint64_t>(h.entryCount) * h.entryBytes;
    // For example, 0xFFFFFFFF entries of 128 bytes would be far past the disk, so the array is
    // capped at the disk's 512000 bytes.
    std::vector<uint8_t> array(static_cast<size_t>(std::min<uint64_t>(claimedBytes, disk.size())), 0);
    for (size_t i = 0; i < entries.size() && (i + 1) * h.entryBytes <= array.size(); ++i) {
        const size_t off = i * h.entryBytes;
        if (entries[i].used) array[off] = 0xA2;  // any type GUID that is not zero
        // Gives each entry a different unique GUID from its index.
        array[off + 16] = static_cast<uint8_t>(i + 1);
        PutLe(array, off + 32, entries[i].firstLba, 8);
        PutLe(array, off + 40, entries[i].lastLba, 8);
    }
    const uint64_t arrayOffset = h.entriesLba * 512;
    // Copies only the part of the array that lands inside the disk: at LBA 990 only the last 5120
    // bytes of the disk are filled, and at LBA 1000 nothing is.
    for (size_t i = 0; i < array.size() && arrayOffset < disk.size() && i < disk.size() - arrayOffset; ++i)
        disk[arrayOffset + i] = array[i];

    std::vector<uint8_t> header(92, 0);
    std::memcpy(header.data(), "EFI PART", 8);
    // Revision 1.0, then a header size of 92, this header's LBA 1, the alternate LBA 999, and
    // usable LBAs 34 to 966.
    PutLe(header, 8, 0x00010000, 4);
    PutLe(header, 12, 92, 4);
    PutLe(header, 24, 1, 8);
    PutLe(header, 32, kSectors - 1, 8);
    PutLe(header, 40, 34, 8);
    PutLe(header, 48, kSectors - 34, 8);
    PutLe(header, 72, h.entriesLba, 8);
    PutLe(header, 80, h.entryCount, 4);
    PutLe(header, 84, h.entryBytes, 4);
    PutLe(header, 88, static_cast<uint32_t>(crc32(0, array.data(), static_cast<uInt>(array.size()))), 4);
    // The header CRC is written last, after the array CRC at 88, because it covers that field;
    // field 16 is still zero here.
    PutLe(header, 16, static_cast<uint32_t>(crc32(0, header.data(), 92)), 4);
    std::copy(header.begin(), header.end(), disk.begin() + 512);
    return disk;
}

TEST(GptBytes, DamagedFieldsGiveWhatIsSound)
{
    struct Case {
        const char* why;
        GptHeaderFields header;
        std::vector<GptEntryFields> entries;
        eGptHeaderCheck check;  // Ok where the reader, not the header, refuses the table
        eTableScheme scheme;
        std::vector<std::pair<uint64_t, uint64_t>> startsAndCounts;
    };
    using R = eGptHeaderCheck;
    // The reader cuts entries at the disk's end, not at the last usable LBA 966: an entry from 900
    // to 5000 or to ~0 keeps 1000 - 900 = 100 sectors. Entries of 4096 bytes pass, while 8192, or
    // 132 (not a multiple of 8), fail the header check. An array at or running past the end passes
    // Check, but the reader gives no table.
    const Case kCases[] = {
        {"sound entry", {}, {{34, 133}}, R::Ok, eTableScheme::Gpt, {{34, 100}}},
        {"unused slot", {}, {{34, 133, false}, {200, 299}}, R::Ok, eTableScheme::Gpt, {{200, 100}}},
        {"entry ending before it starts", {}, {{200, 100}}, R::Ok, eTableScheme::Gpt, {}},
        {"entry over the protective MBR", {}, {{0, 10}}, R::Ok, eTableScheme::Gpt, {}},
        {"entry starting past the end", {}, {{1000, 1100}}, R::Ok, eTableScheme::Gpt, {}},
        {"entry running past the end is cut", {}, {{900, 5000}}, R::Ok, eTableScheme::Gpt, {{900, 100}}},
        {"entry up to the largest LBA is cut", {}, {{900, ~0ull}}, R::Ok, eTableScheme::Gpt, {{900, 100}}},
        {"entry at the largest LBA", {}, {{~0ull, ~0ull}}, R::Ok, eTableScheme::Gpt, {}},
        {"no entries at all", {2, 0, 128}, {}, R::Ok, eTableScheme::Gpt, {}},
        {"entries of 4096 bytes", {2, 4, 4096}, {{34, 133}}, R::Ok, eTableScheme::Gpt, {{34, 100}}},
        {"entries above 4096 bytes", {2, 4, 8192}, {{34, 133}}, R::BadEntrySize, eTableScheme::None, {}},
        {"entry size not a multiple of 8", {2, 128, 132}, {{34, 133}}, R::BadEntrySize, eTableScheme::None, {}},
        {"entry array past the disk's end", {1000, 128, 128}, {{34, 133}}, R::Ok, eTableScheme::None, {}},
        {"entry array running past the end", {990, 128, 128}, {{34, 133}}, R::Ok, eTableScheme::None, {}},
        {"entry array at the largest LBA", {~0ull, 128, 128}, {{34, 133}}, R::Ok, eTableScheme::None, {}},
        {"largest entry count", {2, 0xFFFFFFFF, 128}, {{34, 133}}, R::TooManyEntries, eTableScheme::None, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk = MakeGptDisk(c.header, c.entries);
        EXPECT_EQ(CGptHeaderView::Check(ByteSpan(disk).Sub(512, 512), 1), c.check);
        CMemoryByteSource source{ByteSpan(disk)};
        ExpectSlices(ReadPartitionTable(source, 512), c.scheme, c.startsAndCounts);
    }
}

// A header view needs 92 bytes, an entry view 128 and a boot record 512; one byte fewer gives
// TooShort.
TEST(GptBytes, ViewsRejectTooFewBytesAndAnotherMagic)
{
    const std::vector<uint8_t> disk = MakeGptDisk({}, {{34, 133}});
    const ByteSpan header = ByteSpan(disk).Sub(512, 92);
    EXPECT_EQ(CGptHeaderView::Check(header, 1), eGptHeaderCheck::Ok);
    EXPECT_EQ(CGptHeaderView::Check(header.Sub(0, 91), 1), eGptHeaderCheck::TooShort);
    std::vector<uint8_t> renamed(header.data, header.data + header.size);
    // Byte 7 is the last byte of the eight-byte "EFI PART" signature.
    renamed[7] = 'X';
    EXPECT_EQ(CGptHeaderView::Check(ByteSpan(renamed), 1), eGptHeaderCheck::BadMagic);

    const ByteSpan entry = ByteSpan(disk).Sub(2 * 512, 128);
    EXPECT_EQ(CGptEntryView::Check(entry), eGptEntryCheck::Ok);
    EXPECT_EQ(CGptEntryView::Check(entry.Sub(0, 127)), eGptEntryCheck::TooShort);
    EXPECT_EQ(CMbrSectorView::Check(ByteSpan(disk).Sub(0, 511)), eMbrSectorCheck::TooShort);
}

// A protective 0xEE entry with no GPT header at LBA 1 is not read as an MBR slice, so nothing is
// found.
TEST(MbrBytes, ProtectiveRecordWithoutGptGivesNoSlices)
{
    std::vector<uint8_t> disk(1000 * 512, 0);
    std::vector<uint8_t> mbr = MakeBootRecord({{0x00, 0xEE, 1, 999}});
    std::copy(mbr.begin(), mbr.end(), disk.begin());
    CMemoryByteSource source{ByteSpan(disk)};
    PartitionTable table = ReadPartitionTable(source, 512);
    EXPECT_EQ(table.scheme, eTableScheme::None);
    EXPECT_TRUE(table.entries.empty());
}

TEST(PartitionContent, NamesMbrTypesAndFormatsGuids)
{
    PartitionEntry entry;
    entry.mbrType = 0xAF;
    EXPECT_EQ(PartitionContent(eTableScheme::Mbr, entry), "Apple_HFS");
    entry.mbrType = 0x99;
    // An MBR type with no name is shown as its hex value.
    EXPECT_EQ(PartitionContent(eTableScheme::Mbr, entry), "0x99");
    // GPT stores the first three groups little-endian.
    Identifier guid = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44, 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
    // For example, the bytes A2 A0 D0 EB print as EBD0A0A2, E5 B9 as B9E5 and 33 44 as 4433; the
    // last eight bytes print in stored order.
    EXPECT_EQ(GuidText(guid), "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
}

}  // namespace
