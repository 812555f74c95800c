/*
 * Tests CDRMftRecord and the free functions beside it that check, apply the update sequence to,
 * and parse NTFS file records. Records are built with MakeTestRecord, AddResident and
 * AddNonResident and sealed by SealTestRecord before use, and each case then damages one field.
 * The record check must name each broken rule, and update-sequence repairs must go to a private
 * copy, never the caller's buffer. File names and sizes are chosen across attributes, and data
 * runs become sectors or clusters only when a file system is given. The free readers leave the
 * caller's record bytes as they were.
 */
#include "FileSystemCommon/CDRMftRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "FileSystem/IDRFileSystem.h"
#include "MemoryDevice.h"
#include "NtfsRecordBytes.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// A 1024-byte record on 512-byte sectors by default, holding one 72-byte resident standard
// information.
std::vector<uint8_t> SealedRecord(size_t size = 1024, size_t bytesPerSector = 512)
{
    tagTestRecord r = MakeTestRecord(size, bytesPerSector);
    AddResident(r, kNtfsStandardInformation, std::vector<uint8_t>(72, 0x11));
    SealTestRecord(r, bytesPerSector);
    return r.bytes;
}

// One damage case: bytes is written over a freshly sealed record at offset, and fixup says whether
// the record object applies the update sequence.
struct RecordCase {
    const char* why;
    size_t offset;
    std::vector<uint8_t> bytes;  // written at offset on a fresh sealed record
    bool fixup;
    eMftRecordCheck expected;
};

TEST(CDRMftRecordTest, RecordTestNamesEachBrokenRule)
{
    // clang-format off
    const RecordCase kCases[] = {
        {"a sealed record", 0, {}, false, eMftRecordCheck::Ok},
        {"a sealed record, fixed", 0, {}, true, eMftRecordCheck::Ok},
        {"a torn second sector", 1022, {0x99, 0x99}, false, eMftRecordCheck::TornSector},
        {"a torn second sector is not hidden by the fix-ups", 1022, {0x99, 0x99}, true, eMftRecordCheck::TornSector},
        {"a tail already holding its entry", 510, {0, 0}, false, eMftRecordCheck::Ok},
        {"not FILE", 0, {'B', 'A', 'A', 'D'}, false, eMftRecordCheck::BadSignature},
        {"allocated size 0", 0x1C, {0, 0, 0, 0}, false, eMftRecordCheck::BadAllocatedSize},
        {"allocated size 1000", 0x1C, {0xE8, 0x03, 0, 0}, false, eMftRecordCheck::BadAllocatedSize},
        {"update-sequence offset 41", 4, {41, 0}, false, eMftRecordCheck::BadUpdateSequenceOffset},
        {"update-sequence offset 56", 4, {56, 0}, false, eMftRecordCheck::BadUpdateSequenceOffset},
        {"two update-sequence words with 512-byte sectors", 6, {2, 0}, false,
         eMftRecordCheck::TooFewUpdateSequenceWords},
    };
    // clang-format on
    for (const RecordCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // Offset 1022 is the last two bytes of the second 512-byte sector, where sealing leaves
        // the update sequence number, so 0x99 0x99 tears that sector. A 1024-byte record on
        // 512-byte sectors needs 1 + 1024 / 512 = 3 update-sequence words, so a count of 2 is too
        // few.
        std::vector<uint8_t> record = SealedRecord();
        // Empty bytes leave the record as sealed, which is how the two Ok cases are built.
        for (size_t i = 0; i < c.bytes.size(); ++i) record[c.offset + i] = c.bytes[i];
        EXPECT_EQ(CheckMftRecord(ByteSpan(record), 512), c.expected);
        const bool valid = c.expected == eMftRecordCheck::Ok;
        CDRMftRecord member(nullptr, record.data(), static_cast<unsigned>(record.size()), c.fixup, false);
        // The member check, the free bIsMftRecord and CheckMftRecord must agree on every case,
        // with or without the update sequence applied.
        EXPECT_EQ(member.bIsMftRecord(), valid);
        EXPECT_EQ(bIsMftRecord(record.data(), static_cast<int>(record.size()), 512, c.fixup), valid);
    }
    // An empty span cannot even hold the header.
    EXPECT_EQ(CheckMftRecord(ByteSpan(), 512), eMftRecordCheck::TooShort);
}

TEST(CDRMftRecordTest, FixupsOfLargeSectorsAndShortBuffers)
{
    std::vector<uint8_t> record = SealedRecord();
    EXPECT_TRUE(bIsMftRecord(record.data(), 512, 512, false)) << "the cut-off sector is not tested";
    CDRMftRecord shortRecord(nullptr, record.data(), 512, false, false);
    EXPECT_FALSE(shortRecord.bIsMftRecord()) << "a record object needs 1024 bytes";

    std::vector<uint8_t> large = SealedRecord(4096, 4096);
    EXPECT_TRUE(bIsMftRecord(large.data(), 4096, 4096, false));
    // Offset 6 holds the update-sequence word count; 0 is accepted when the sector is as large as
    // the record.
    PutLe16(large, 6, 0);
    EXPECT_TRUE(bIsMftRecord(large.data(), 4096, 4096, false)) << "no update sequence on 4096-byte sectors";
    // Offset 4 holds the update-sequence array offset, and 0x31 is rejected there.
    PutLe16(large, 4, 0x31);
    EXPECT_EQ(CheckMftRecord(ByteSpan(large), 4096), eMftRecordCheck::BadUpdateSequenceOffset);
}

TEST(CDRMftRecordTest, NineWordsOnLargeSectorsGuardEvery512Bytes)
{
    // As formatted on 4096-byte sectors: nine update-sequence words.
    tagTestRecord r = MakeTestRecord(4096, 512);
    std::vector<uint8_t> value(3000);
    // A varying pattern over 3000 bytes crosses several 512-byte tails, so any tail left
    // unrestored shows as a mismatch.
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i * 5 + 3);
    AddResident(r, kNtfsData, value);
    SealTestRecord(r, 512);
    // 1 + 4096 / 512 = 9: the sequence number plus one word per 512-byte block.
    ASSERT_EQ(ReadLe16(ByteSpan(r.bytes), 6), 9);
    CDRMftRecord record(nullptr, r.bytes.data(), 4096, true, false);
    ASSERT_TRUE(record.bIsMftRecord());
    DRByteBuffer data;
    ASSERT_EQ(record.GetData(kNtfsData, data), 3000);
    EXPECT_EQ(std::vector<uint8_t>(data.get(), data.get() + 3000), value) << "every 512-byte tail is restored";

    std::vector<uint8_t> torn = r.bytes;
    // Byte 2046 sits in the tail of the fourth 512-byte block (2048 - 2). The check must reach it
    // although the sector size passed is 4096.
    torn[2046] ^= 0xFF;
    EXPECT_EQ(CheckMftRecord(ByteSpan(torn), 4096), eMftRecordCheck::TornSector);
}

TEST(CDRMftRecordTest, RecordSizeField)
{
    const struct {
        const char* why;
        uint32_t field;
        int expected;
    } kCases[] = {{"1024", 1024, 1024}, {"8192", 8192, 8192}, {"0", 0, -1}, {"1000", 1000, -1}, {"9216", 9216, -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> record = SealedRecord();
        // Offset 0x1C holds the allocated size that GetRecordSize reads.
        PutLe32(record, 0x1C, c.field);
        EXPECT_EQ(GetRecordSize(record.data(), static_cast<int>(record.size()), 512), c.expected);
    }
    // A null record also gives -1.
    EXPECT_EQ(GetRecordSize(nullptr, 1024, 512), -1);
}

TEST(CDRMftRecordTest, FixupsGoToAPrivateCopy)
{
    tagTestRecord r = MakeTestRecord();
    std::vector<uint8_t> value(600);
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i * 3 + 1);
    AddResident(r, kNtfsData, value);  // crosses the first sector's tail
    SealTestRecord(r);
    const std::vector<uint8_t> stored = r.bytes;

    // With the update sequence applied, each sector's tail is restored in the object's own copy,
    // as the check of r.bytes below shows.
    CDRMftRecord record(nullptr, r.bytes.data(), static_cast<unsigned>(r.bytes.size()), true, false);
    DRByteBuffer data;
    ASSERT_EQ(record.GetData(kNtfsData, data), 600);
    EXPECT_EQ(std::vector<uint8_t>(data.get(), data.get() + 600), value) << "the tail's own bytes are back";
    // GetData leaves a zero just past the 600 value bytes.
    EXPECT_EQ(data[600], 0);
    EXPECT_EQ(r.bytes, stored) << "the shared buffer is never written";
}

// Returns the file name value as raw bytes, or an empty vector when GetData gives no positive
// size.
std::vector<uint8_t> NameOf(CDRMftRecord& record)
{
    DRByteBuffer value;
    const int size = record.GetData(kNtfsFileName, value);
    return size > 0 ? std::vector<uint8_t>(value.get(), value.get() + size) : std::vector<uint8_t>();
}

TEST(CDRMftRecordTest, FileNameChoice)
{
    struct NameCase {
        const char* why;
        std::vector<std::pair<std::string, uint8_t>> names;  // name, namespace
        bool followedByData;
        std::string expected;
    };
    // Namespace numbers: 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS together. The expected choice
    // prefers Win32, then DOS, then POSIX, whatever the order of the attributes.
    const NameCase kCases[] = {
        {"POSIX, DOS, Win32: the Win32 name", {{"posix", 0}, {"DOS~1", 2}, {"Win32 name", 1}}, true, "Win32 name"},
        {"POSIX and DOS: the DOS name", {{"posix", 0}, {"DOS~1", 2}}, true, "DOS~1"},
        {"Win32 and DOS in one", {{"both", 3}}, false, "both"},
        {"POSIX alone", {{"posix", 0}}, true, "posix"},
        {"POSIX alone at the end of the walk", {{"posix", 0}}, false, "posix"},
    };
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.why);
        tagTestRecord r = MakeTestRecord();
        uint64_t parent = 100;
        // Each name gets its own parent, 100, 101 and so on, so the parent read back tells which
        // attribute the header came from.
        for (const auto& n : c.names) AddResident(r, kNtfsFileName, FileNameValue(n.first, n.second, 0, 0, parent++));
        if (c.followedByData) AddResident(r, kNtfsData, {1, 2, 3});
        SealTestRecord(r);
        CDRMftRecord record(nullptr, r.bytes.data(), static_cast<unsigned>(r.bytes.size()), true, false);
        const std::vector<uint8_t> name = NameOf(record);
        ASSERT_GE(name.size(), 0x42u);
        // The name's UTF-16 text starts at 0x42 in the file name value.
        EXPECT_EQ(std::vector<uint8_t>(name.begin() + 0x42, name.end()), Utf16(c.expected));
        // The first 8 bytes are the parent reference. It stays 100, the first name's, whichever
        // name's text is chosen.
        EXPECT_EQ(ReadLe64(ByteSpan(name), 0), 100u) << "the first name's parent and times";
    }
}

TEST(CDRMftRecordTest, ZeroDataSizesComeFromTheFileName)
{
    tagTestRecord r = MakeTestRecord();
    // The file name value records 8192 allocated and 5000 real bytes.
    AddResident(r, kNtfsFileName, FileNameValue("f", 1, 8192, 5000));
    // The $DATA attribute claims 0 allocated and 0 real bytes, with one run of 2 clusters at 20.
    // The sizes therefore come from the file name instead.
    AddNonResident(r, kNtfsData, 0, 1, 0, 0, {0x11, 2, 20});
    SealTestRecord(r);
    CDRMftRecord record(nullptr, r.bytes.data(), static_cast<unsigned>(r.bytes.size()), true, false);
    EXPECT_EQ(record.GetRealFileSize(true), 5000u);
    EXPECT_EQ(record.GetRealFileSize(false), 5000u);
    EXPECT_EQ(record.GetAllocFileSize(false), 8192u);
    EXPECT_EQ(record.GetFirstCluser(), 20);
}

class CDRMftRecordRunsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 64 zeroed 512-byte sectors.
        m_device = MakeMemoryDevice(std::vector<uint8_t>(64 * 512), 512);
        ASSERT_TRUE(m_device);
        // Every sector a cluster; cluster 0 is sector 16.
        m_fs = CDRRefPtr<IDRFileSystem>::Adopt(
            CreateFileSystemRaw(kFileSystemRawRange, m_device.Get(), nullptr, 16, 0x7FFFFFFFFFFF, 16, nullptr, 0));
        ASSERT_TRUE(m_fs);
    }

    // Builds a record with one non-resident $DATA of the given sizes and runs. Its highest VCN is
    // allocated / clusterBytes - 1, or 0 when that gives no clusters.
    static std::vector<uint8_t> DataRecord(uint64_t allocated, uint64_t data, const std::vector<uint8_t>& runs,
                                           uint64_t clusterBytes = 512)
    {
        tagTestRecord r = MakeTestRecord();
        const uint64_t clusters = allocated / clusterBytes;
        AddNonResident(r, kNtfsData, 0, clusters ? clusters - 1 : 0, allocated, data, runs);
        SealTestRecord(r);
        return r.bytes;
    }

    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRFileSystem> m_fs;
};

TEST_F(CDRMftRecordRunsTest, ClampedSectorRunsAreSplitAndCut)
{
    // Run header 0x14 gives four length bytes, 0x50000000 clusters, and one offset byte, cluster
    // 1. With cluster 0 at sector 16, the run starts at sector 17.
    const std::vector<uint8_t> bytes = DataRecord(0x50000000ull * 512, 0x50000000ull * 512, {0x14, 0, 0, 0, 0x50, 1});
    CDRMftRecord record(m_fs.Get(), bytes.data(), static_cast<unsigned>(bytes.size()), true, false);
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    // The run is split into 0x40000000 sectors and the remaining 0x10000000, the second starting
    // where the first ends.
    ASSERT_EQ(record.GetDataSectors(runs, true), 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].startSector, 17u);
    EXPECT_EQ(runs[0].sectorCount, 0x40000000u);
    EXPECT_EQ(runs[1].startSector, 17u + 0x40000000u);
    EXPECT_EQ(runs[1].sectorCount, 0x10000000u);

    // Two runs: 4 clusters at 2, and 2 clusters at 2 + 8 = 10. The data size 3 * 512 - 10 = 1526
    // bytes rounds up to 3 sectors, all inside the first run.
    const std::vector<uint8_t> cut = DataRecord(4 * 512, 3 * 512 - 10, {0x11, 4, 2, 0x11, 2, 8});
    CDRMftRecord short_(m_fs.Get(), cut.data(), static_cast<unsigned>(cut.size()), true, false);
    runs.clear();
    ASSERT_EQ(short_.GetDataSectors(runs, true), 0);
    ASSERT_EQ(runs.size(), 1u) << "the data size is met by the first run";
    EXPECT_EQ(runs[0].sectorCount, 3u);
    runs.clear();
    ASSERT_EQ(short_.GetDataSectors(runs, false), 0);
    EXPECT_EQ(runs[0].sectorCount, 4u) << "raw runs are not cut";
}

TEST_F(CDRMftRecordRunsTest, ClusterListStopsAtTheAllocatedSize)
{
    // The run claims a million clusters; the attribute holds four.
    const std::vector<uint8_t> bytes = DataRecord(4 * 512, 4 * 512, {0x13, 0x40, 0x42, 0x0F, 5});
    CDRMftRecord record(m_fs.Get(), bytes.data(), static_cast<unsigned>(bytes.size()), true, false);
    std::vector<unsigned long long> clusters;
    // 4 * 512 allocated bytes with one-sector clusters give 4 clusters, 5 to 8.
    ASSERT_EQ(record.GetDataClusersEx(clusters), 0);
    EXPECT_EQ(clusters, (std::vector<unsigned long long>{5, 6, 7, 8}));
}

TEST_F(CDRMftRecordRunsTest, WithoutAFileSystemOnlyTheIndexFormsWork)
{
    // Runs of 4 clusters at 10, then 4 more at 10 - 2 = 8, since 0xFE is a signed offset.
    // Allocated 8 * 4096 over VCNs 0 to 7 gives 4096-byte clusters.
    const std::vector<uint8_t> bytes = DataRecord(8 * 4096, 8 * 4096, {0x11, 4, 10, 0x11, 4, 0xFE}, 4096);
    CDRMftRecord record(nullptr, bytes.data(), static_cast<unsigned>(bytes.size()), true, false);
    std::vector<CLUSER_SECTOR_INDEX> index;
    record.GetDataClusersIndex(index);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[1].offsetBytes, 4u * 4096) << "the cluster size is told from the sizes and VCNs";
    EXPECT_EQ(index[1].firstCluster, 8);
    EXPECT_EQ(index[1].clusterCount, 4u);
    EXPECT_EQ(record.GetFirstCluser(), 10);
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    // The sector and cluster forms need a file system and give -1 on a null one.
    EXPECT_EQ(record.GetDataSectors(runs, true), -1);
    std::vector<unsigned long long> clusters;
    EXPECT_EQ(record.GetDataClusersEx(clusters), -1);
}

TEST(CDRMftRecordClusterSizeTest, ToldFromSizesAndRuns)
{
    struct SizeCase {
        const char* why;
        uint64_t lowest, highest, allocated;
        std::vector<uint8_t> runs;
        int bytesPerSector;
        bool told;
        unsigned long long expected;
    };
    // Cluster size is allocated / (highest - lowest + 1) when that comes out whole: 8192 / 2 =
    // 4096 and 2048 / 1 = 2048. For 1000 bytes the default is used instead. With reversed VCNs the
    // run's 4 clusters give 16384 / 4 = 4096, and with no runs no size is told.
    const SizeCase kCases[] = {
        {"allocated over the VCN count", 0, 1, 8192, {0x11, 2, 5}, 512, true, 4096},
        {"one VCN", 0, 0, 2048, {0x11, 1, 5}, 512, true, 2048},
        {"allocated not a sector multiple: the default", 0, 1, 1000, {0x11, 2, 5}, 512, true, 4096},
        {"4096-byte sectors default to one sector", 0, 1, 1000, {0x11, 2, 5}, 4096, true, 4096},
        {"VCNs reversed: told from the runs", 5, 3, 16384, {0x11, 4, 5}, 512, true, 4096},
        {"VCNs reversed and no runs", 5, 3, 16384, {}, 512, false, 0},
    };
    for (const SizeCase& c : kCases) {
        SCOPED_TRACE(c.why);
        tagTestRecord r = MakeTestRecord();
        const size_t at = AddNonResident(r, kNtfsData, c.lowest, c.highest, c.allocated, c.allocated, c.runs);
        NTFS_ATTRIBUTE a;
        // Read parses the attribute header at the offset AddNonResident returned.
        ASSERT_TRUE(NTFS_ATTRIBUTE::Read(ByteSpan(r.bytes), static_cast<uint32_t>(at), a));
        unsigned long long size = 0;
        EXPECT_EQ(GetMftBytesPerCluser(a, ByteSpan(r.bytes), c.bytesPerSector, size), c.told);
        if (c.told) {
            EXPECT_EQ(size, c.expected);
        }
    }
}

// Record with a standard information, a resident $DATA (id 1), a
// compressed non-resident one (id 2) and a third, resident one (id 3).
tagTestRecord ThreeDataRecord()
{
    tagTestRecord r = MakeTestRecord();
    AddResident(r, kNtfsStandardInformation, std::vector<uint8_t>(48, 0x5A));
    AddResident(r, kNtfsData, {1, 2, 3});
    const size_t compressed = AddNonResident(r, kNtfsData, 0, 3, 4 * 4096, 10000, {0x11, 4, 0x21});
    // Offset 0x0C in an attribute header holds the flags, and 1 marks this $DATA as compressed.
    PutLe16(r.bytes, compressed + 0x0C, 1);
    AddResident(r, kNtfsData, {7, 8});
    SealTestRecord(r);
    return r;
}

TEST(CDRMftRecordFreeTest, AttributesByIdAndByIndexFromACopy)
{
    tagTestRecord r = ThreeDataRecord();
    const std::vector<uint8_t> stored = r.bytes;
    const ByteSpan bytes(r.bytes);
    DRByteBuffer value;
    // Looked up by attribute id, id 3 is the two-byte {7, 8}.
    EXPECT_EQ(GetAttrData(nullptr, kNtfsData, 3, bytes, 512, value), 2);
    EXPECT_EQ(value[1], 8);
    EXPECT_EQ(GetAttrData(nullptr, kNtfsData, 2, bytes, 512, value), 0) << "non-resident: no value";
    EXPECT_EQ(GetAttrData(nullptr, 0x60, -1, bytes, 512, value), 0) << "a type without values";

    unsigned cursor = 0;
    // By index among $DATA attributes, index 0 is the resident {1, 2, 3}, and the cursor is moved
    // forward past what was found.
    EXPECT_EQ(GetAttrDataIndex(nullptr, kNtfsData, cursor, 0, bytes, 512, value), 3);
    const unsigned first = cursor;
    EXPECT_EQ(GetAttrDataIndex(nullptr, kNtfsData, cursor, 2, bytes, 512, value), 2);
    EXPECT_GT(cursor, first);
    cursor = 0xFFFF;  // past the record: starts again at the first attribute
    // Three $DATA attributes have no index 3, so the result is 0.
    EXPECT_EQ(GetAttrDataIndex(nullptr, kNtfsData, cursor, 3, bytes, 512, value), 0);

    unsigned long long lowest = 9, highest = 9, size = 0;
    // Id 2 is the compressed one, giving highest VCN 3 and data size 10000; the resident id 1 is
    // not compressed.
    EXPECT_TRUE(IsAttrCompress(kNtfsData, bytes, 512, lowest, highest, size, 2));
    EXPECT_EQ(highest, 3u);
    EXPECT_EQ(size, 10000u);
    EXPECT_FALSE(IsAttrCompress(kNtfsData, bytes, 512, lowest, highest, size, 1));
    cursor = 0;
    // Index 1 is the second $DATA, the compressed one.
    EXPECT_TRUE(IsAttrCompressIndex(kNtfsData, cursor, 1, bytes, 512, lowest, highest, size));

    unsigned long long clusterBytes = 0, firstCluster = 0;
    EXPECT_EQ(
        GetNtfsFileAttrPartition(kNtfsStandardInformation, bytes, 512, false, value, true, clusterBytes, firstCluster),
        48);
    EXPECT_EQ(value[0], 0x5A);
    EXPECT_EQ(r.bytes, stored) << "the caller's record is never fixed in place";
}

TEST(CDRMftRecordFreeTest, PartitionReaderOfANonResidentData)
{
    tagTestRecord r = MakeTestRecord();
    // Header 0x21 gives one length byte, 4 clusters, and two offset bytes, cluster 0x1234.
    AddNonResident(r, kNtfsData, 0, 3, 4 * 4096, 10000, {0x21, 4, 0x34, 0x12});
    SealTestRecord(r);
    DRByteBuffer value;
    unsigned long long clusterBytes = 0, firstCluster = 0;
    EXPECT_EQ(
        GetNtfsFileAttrPartition(kNtfsData, ByteSpan(r.bytes), 512, true, value, true, clusterBytes, firstCluster),
        10000);
    // 4 * 4096 allocated over VCNs 0 to 3 gives 4096-byte clusters.
    EXPECT_EQ(clusterBytes, 4096u);
    EXPECT_EQ(firstCluster, 0x1234u);
    // A non-resident value hands back no bytes, only its size, cluster size and first cluster.
    EXPECT_FALSE(value);
    EXPECT_EQ(GetNtfsRealAllocSizeEx(4096, kNtfsData, ByteSpan(r.bytes)), 4 * 4096);
}

TEST(CDRMftRecordFreeTest, AnEmptyResidentDataOutsideItsAttributeGivesAnEmptyValue)
{
    tagTestRecord r = MakeTestRecord();
    const size_t at = AddResident(r, kNtfsData, {});
    PutLe16(r.bytes, at + 0x14, 0x200);  // the value offset lies past the attribute
    SealTestRecord(r);
    DRByteBuffer value;
    unsigned long long clusterBytes = 0, firstCluster = 0;
    EXPECT_EQ(
        GetNtfsFileAttrPartition(kNtfsData, ByteSpan(r.bytes), 512, true, value, true, clusterBytes, firstCluster), 0);
    // A value buffer is still allocated, starting with a zero byte.
    ASSERT_TRUE(value);
    EXPECT_EQ(value[0], 0);
}

TEST(CDRMftRecordFreeTest, DamagedStandardInformationGivesItsTimes)
{
    tagTestRecord r = MakeTestRecord();
    const size_t at = AddResident(r, kNtfsStandardInformation, std::vector<uint8_t>(72, 0x33));
    PutLe32(r.bytes, at + 0x10, 5000);  // the value would run past the record
    SealTestRecord(r);
    DRByteBuffer value;
    unsigned long long clusterBytes = 0, firstCluster = 0;
    // The full 72 bytes cannot be taken, yet 40 bytes of the stored pattern come back.
    EXPECT_EQ(GetNtfsFileAttrPartition(kNtfsStandardInformation, ByteSpan(r.bytes), 512, false, value, true,
                                       clusterBytes, firstCluster),
              40);
    EXPECT_EQ(value[39], 0x33);
}

TEST(CDRMftRecordListTest, AttributeListEntriesByType)
{
    // Three 32-byte attribute list entries: type at 0, entry length 32 at 4 and name offset 26 at
    // 7.
    std::vector<uint8_t> list(3 * 32, 0);
    const uint32_t types[] = {0x10, 0x80, 0x80};
    for (size_t i = 0; i < 3; ++i) {
        PutLe32(list, i * 32, types[i]);
        PutLe16(list, i * 32 + 4, 32);
        list[i * 32 + 7] = 26;
    }
    // The index counts only entries of the asked type: index 1 of type 0x80 is the third entry, at
    // byte 64, while index 2 and -1 find none.
    EXPECT_EQ(GetAttrList(0x80, list.data(), static_cast<int>(list.size()), 1), list.data() + 64);
    EXPECT_EQ(GetAttrList(0x80, list.data(), static_cast<int>(list.size()), 2), nullptr);
    EXPECT_EQ(GetAttrList(0x80, list.data(), static_cast<int>(list.size()), -1), nullptr);
    PutLe16(list, 4, 0);
    EXPECT_EQ(GetAttrList(0x80, list.data(), static_cast<int>(list.size()), 0), nullptr) << "an empty entry ends it";
}

}  // namespace
}  // namespace NORV
