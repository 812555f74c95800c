// Saved scan records: the reader's checks on hand-built records, and a
// scanned image exported and imported again into fresh views.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CFailingFuseFile.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ImageDiskScan.h"
#include "ProductAdapter/CDRScanRecordReader.h"
#include "ProductAdapter/CDRScanRecordWriter.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecordingListCtrl.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"
#include "ScanDriverTestBed.h"
#include "ScannedFat32Disk.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;

// Builds one file entry of a record. The first exchange byte takes the id's low byte, so the three
// entries of SmallRecord carry different exchange bytes and a mix-up between them shows in the
// comparison. Custom bytes default to none, which keeps the entry's variable tail to its name
// alone.
tagScanRecordFile SavedFile(uint64_t id, uint64_t parent, const std::string& name, std::vector<uint8_t> custom = {})
{
    tagScanRecordFile file;
    file.id = id;
    file.parentId = parent;
    file.exchange[0] = static_cast<uint8_t>(id);
    file.name = name;
    file.custom = std::move(custom);
    return file;
}

// A 48 MiB device (48 << 20 = 50331648 bytes) with two partitions and a three-file tree of root,
// DCIM under it, and a.jpg under DCIM. The first partition starts at 2048 * 512 = 1048576 bytes
// and spans 81920 sectors; the second covers the whole device from 0. The offsets
// kIdentifierLength and on are counted from these exact strings and counts, so changing the
// identifier, node, partition count or the root's name shifts them.
tagScanRecord SmallRecord()
{
    tagScanRecord record;
    record.device.sizeBytes = 48ull << 20;
    record.device.bytesPerSector = 512;
    record.device.mediaUuid[3] = 7;
    record.device.identifier = "/images/disk.img";
    record.device.node = "dev 7:3";
    record.partitions = {{2048 * 512, 81920 * 512, 12, 512, {0x4e, 0x54}}, {0, 48ull << 20, 255, 512}};
    // The scanned partition is the first one, not the whole-disk entry, so a reader that mixed the
    // two up would fail the equality checks.
    record.scanned = record.partitions[0];
    record.files = {SavedFile(0, kScanRecordNoParent, "hard drive"), SavedFile(1, 0, "DCIM", {1, 2, 3}),
                    SavedFile(2, 1, "a.jpg")};
    // a.jpg's digest is a hash, an offset of 1048576 + 0x4020 = 1064992 bytes (inside the first
    // partition) and a length of 32 bytes, in the field order the round-trip test compares.
    record.files[2].digest = {0x0123456789ABCDEFull, 2048 * 512 + 0x4020, 32};
    return record;
}

// Writes the low `width` bytes of `value`, least significant first: 0x0102 with width 4 gives 02
// 01 00 00, and width 0 writes nothing. Nothing is bounds-checked, so offset + width must lie
// inside `bytes`.
void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Puts the checksum right again, so that a check behind it is reached.
void Reseal(std::vector<uint8_t>& bytes)
{
    // The checksum fills the record's last kScanRecordChecksumBytes and covers every byte before
    // them. It is written as a 4-byte little-endian CRC-32, so this is only called on byte vectors
    // at least that long.
    const size_t at = bytes.size() - kScanRecordChecksumBytes;
    PutLe(bytes, at, ScanRecordCrc32(bytes.data(), at), 4);
}

// Offsets in SmallRecord's bytes.
constexpr size_t kBody = kScanRecordHeaderBytes;
// The identifier's 4-byte length field sits 28 bytes into the body, after the device's fixed
// fields.
constexpr size_t kIdentifierLength = kBody + 28;
// Each string is a 4-byte length followed by its bytes, so the node's length field comes after the
// 16 identifier bytes. With header length H, this is H + 48.
constexpr size_t kNodeLength = kIdentifierLength + 4 + 16;  // "/images/disk.img"
// The partition count follows the node's length field and its 7 bytes, at H + 59.
constexpr size_t kPartitionCount = kNodeLength + 4 + 7;     // "dev 7:3"
// The scanned partition follows the 4-byte partition count and the two fixed-size partitions.
constexpr size_t kScanned = kPartitionCount + 4 + 2 * kScanRecordPartitionBytes;
// The file count is 8 bytes wide, as the damage rows that write it with width 8 show, so the first
// file begins 8 bytes after it.
constexpr size_t kFileCount = kScanned + kScanRecordPartitionBytes;
constexpr size_t kFirstFile = kFileCount + 8;
// The root entry has no custom bytes, so the second entry starts after the root's fixed part and
// its 10-byte name.
constexpr size_t kSecondFile = kFirstFile + kScanRecordFileFixedBytes + 10;  // "hard drive"

// Removes [offset, offset + length) and moves every later byte down. Callers that cut at several
// places therefore work from the back of the record to the front.
void Erase(std::vector<uint8_t>& bytes, size_t offset, size_t length)
{
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// Reads 4 bytes little-endian, starting from the highest byte and shifting each one in below it.
// The bytes 01 00 00 00 give 1.
uint32_t Le32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
    return value;
}

// The files from `firstFile` on without their record digests.
void EraseDigests(std::vector<uint8_t>& bytes, size_t firstFile, size_t files)
{
    // Inside a file entry, the name length sits at byte 80 and the custom-data length at byte 84,
    // 4 bytes each. The damage rows that write kFirstFile + 80 and + 84 use the same places.
    constexpr size_t kNameLength = 80;
    constexpr size_t kCustomLength = 84;
    size_t at = firstFile;
    for (size_t i = 0; i < files; ++i) {
        // The lengths are read before the erase below, while the entry still has its full fixed
        // layout. `named` is the entry's variable tail, its name plus its custom bytes.
        const size_t named = Le32At(bytes, at + kNameLength) + Le32At(bytes, at + kCustomLength);
        // The record digest is the end of the fixed part, from kScanRecordUndigestedFileFixedBytes
        // up to kScanRecordFileFixedBytes. Cutting it leaves the older fixed part directly
        // followed by the name and custom bytes.
        Erase(bytes, at + kScanRecordUndigestedFileFixedBytes,
              kScanRecordFileFixedBytes - kScanRecordUndigestedFileFixedBytes);
        // The next entry starts after the shortened fixed part and the variable tail.
        at += kScanRecordUndigestedFileFixedBytes + named;
    }
}

// The record in an older layout: version 3 keeps no record digests,
// version 2 names no scanned partition either, and version 1 names no disk
// (no node, no volume serials).
std::vector<uint8_t> AsVersion(const tagScanRecord& record, uint32_t version)
{
    // Works on a copy, so the caller's record stays as it was.
    tagScanRecord older = record;
    // Version 1 keeps no node, so it is emptied before encoding. The offsets below then count a
    // node of 0 bytes, and only its length field is left to cut.
    if (version == kScanRecordUnnamedVersion) older.device.node.clear();
    std::vector<uint8_t> bytes = CDRScanRecordWriter::Encode(older);
    // Offset of the node's length field: after the header, the device's fixed bytes and the
    // identifier.
    const size_t nodeLength = kBody + kScanRecordDeviceFixedBytes + older.device.identifier.size();
    // The first partition follows the node's length field, the node's bytes and the 4-byte
    // partition count.
    const size_t firstPartition = nodeLength + 4 + older.device.node.size() + 4;
    const size_t scanned = firstPartition + older.partitions.size() * kScanRecordPartitionBytes;
    // The cuts go from the back of the record to the front: the digests of the files, then the
    // scanned partition, then each partition's 16 serial bytes, then the node's length field. Each
    // cut therefore lies before nothing that has not been cut yet, and the offsets worked out
    // above stay valid. Files begin after the scanned partition and the 8-byte file count.
    EraseDigests(bytes, scanned + kScanRecordPartitionBytes + 8, older.files.size());
    // Versions below kScanRecordUndigestedVersion also drop the scanned partition.
    if (version < kScanRecordUndigestedVersion) Erase(bytes, scanned, kScanRecordPartitionBytes);
    if (version == kScanRecordUnnamedVersion) {
        // `i-- > 0` runs i from the last partition down to 0, so removing one partition's 16 bytes
        // never moves a partition still to be cut. These are the bytes that the older-records test
        // expects to read back as an all-zero volumeUuid.
        for (size_t i = older.partitions.size(); i-- > 0;)
            Erase(bytes, firstPartition + i * kScanRecordPartitionBytes + kScanRecordUnnamedPartitionBytes, 16);
        // Only the node's length field is left to remove, since the node itself was emptied before
        // encoding.
        Erase(bytes, nodeLength, 4);
    }
    // The header keeps the version at byte 8 (4 bytes) and the body length at byte 16 (8 bytes).
    // The body length counts everything after the header except the trailing checksum.
    PutLe(bytes, 8, version, 4);
    PutLe(bytes, 16, bytes.size() - kBody - kScanRecordChecksumBytes, 8);
    // Resealed last, after every edit, so the older record passes the checksum and only its layout
    // is tested.
    Reseal(bytes);
    return bytes;
}

std::vector<uint8_t> AsVersion1(const tagScanRecord& record) { return AsVersion(record, kScanRecordUnnamedVersion); }

// A record encoded by the writer and read back must give Ok and equal every field that was
// written.
TEST(ScanRecordReaderTest, ASoundRecordReadsBackWhole)
{
    const tagScanRecord written = SmallRecord();
    const std::vector<uint8_t> bytes = CDRScanRecordWriter::Encode(written);
    ASSERT_FALSE(bytes.empty());
    tagScanRecord read;
    ASSERT_EQ(CDRScanRecordReader::Read(ByteSpan(bytes), read), eScanRecordCheck::Ok);
    EXPECT_TRUE(read.device == written.device);
    EXPECT_EQ(read.partitions, written.partitions);
    EXPECT_TRUE(read.scanned == written.scanned);
    // Files are compared field by field, with SCOPED_TRACE giving the index, so a failure names
    // both the entry and the field.
    ASSERT_EQ(read.files.size(), 3u);
    for (size_t i = 0; i < read.files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.files[i].id, written.files[i].id);
        EXPECT_EQ(read.files[i].parentId, written.files[i].parentId);
        EXPECT_EQ(read.files[i].exchange, written.files[i].exchange);
        EXPECT_EQ(read.files[i].name, written.files[i].name);
        EXPECT_EQ(read.files[i].custom, written.files[i].custom);
        EXPECT_EQ(read.files[i].digest.hash, written.files[i].digest.hash);
        EXPECT_EQ(read.files[i].digest.offsetBytes, written.files[i].digest.offsetBytes);
        EXPECT_EQ(read.files[i].digest.lengthBytes, written.files[i].digest.lengthBytes);
    }
}

// Each row damages a fresh copy of a sound record, and the reader must refuse it with the named
// check and leave its output untouched. Rows that damage the layout reseal the checksum so that
// the later structural check is the one reached. Rows without a reseal show which check stops a
// record first.
TEST(ScanRecordReaderTest, DamagedRecordsAreRefusedByTheRightCheck)
{
    struct Row {
        const char* why;
        size_t offset;  // where value goes; SIZE_MAX: cut the record to `value` bytes
        uint64_t value;
        int width;
        bool reseal;  // recompute the checksum so the structural check is reached
        eScanRecordCheck expected;
    };
    // SIZE_MAX can never be a real offset, so it marks the rows that cut the record instead.
    const size_t kCut = SIZE_MAX;
    // Some worked rows. Cutting to 200 bytes leaves a header that still claims the full body, so
    // the body length is refused before the checksum is checked. The scanned partition's size is
    // set to ~0 - 1048576 + 1, so that start plus size is exactly 2^64, which wraps a 64-bit sum.
    // A file count of 4 with three entries is refused, while 2 leaves the third entry over as
    // trailing bytes. Giving DCIM (id 1) the parent 2, 1 or 77 breaks the rule that a parent is an
    // earlier, known id.
    const Row rows[] = {
        {"empty", kCut, 0, 0, false, eScanRecordCheck::TooShort},
        {"header only", kCut, kScanRecordHeaderBytes, 0, false, eScanRecordCheck::TooShort},
        {"cut in the last file", kCut, 200, 0, false, eScanRecordCheck::BadBodyLength},
        {"magic", 0, 'X', 1, false, eScanRecordCheck::BadMagic},
        {"next version", 8, kScanRecordVersion + 1, 4, false, eScanRecordCheck::OtherVersion},
        {"version 0", 8, 0, 4, false, eScanRecordCheck::OtherVersion},
        {"header length", 12, 32, 4, false, eScanRecordCheck::BadHeaderLength},
        {"body length above the file", 16, 1ull << 40, 8, false, eScanRecordCheck::BadBodyLength},
        {"one altered byte of a name", kSecondFile + kScanRecordFileFixedBytes, 'd', 1, false,
         eScanRecordCheck::BadChecksum},
        {"altered file size", kFirstFile + 24, 5, 1, false, eScanRecordCheck::BadChecksum},
        {"identifier longer than the record", kIdentifierLength, 0xFFFFFFF0u, 4, true, eScanRecordCheck::BadDevice},
        {"identifier above its cap", kIdentifierLength, kScanRecordMaxIdentifierBytes + 1, 4, true,
         eScanRecordCheck::BadDevice},
        {"node longer than the record", kNodeLength, 0xFFFFFFF0u, 4, true, eScanRecordCheck::BadDevice},
        {"node above its cap", kNodeLength, kScanRecordMaxIdentifierBytes + 1, 4, true, eScanRecordCheck::BadDevice},
        {"partition count beyond the record", kPartitionCount, 1000, 4, true, eScanRecordCheck::BadPartitions},
        {"scanned partition ending past 2^64 bytes", kScanned + 8, ~0ull - 2048 * 512 + 1, 8, true,
         eScanRecordCheck::BadScanned},
        {"file count beyond the record", kFileCount, 1ull << 60, 8, true, eScanRecordCheck::BadFileCount},
        {"more files than the body can hold", kFileCount, 4, 8, true, eScanRecordCheck::BadFileCount},
        {"fewer files than entries", kFileCount, 2, 8, true, eScanRecordCheck::TrailingBytes},
        {"name running past the body", kFirstFile + 80, 4000, 4, true, eScanRecordCheck::BadFile},
        {"custom data above its cap", kFirstFile + 84, kScanRecordMaxCustomBytes + 1, 4, true,
         eScanRecordCheck::BadFile},
        {"NUL inside a name", kFirstFile + kScanRecordFileFixedBytes + 4, 0, 1, true, eScanRecordCheck::BadFile},
        {"record digest above the largest record", kFirstFile + 104, kMaxRecordDigestBytes + 1, 4, true,
         eScanRecordCheck::BadFile},
        {"parent of a later file", kSecondFile + 8, 2, 8, true, eScanRecordCheck::BadFileOrder},
        {"parent of itself", kSecondFile + 8, 1, 8, true, eScanRecordCheck::BadFileOrder},
        {"unknown parent", kSecondFile + 8, 77, 8, true, eScanRecordCheck::BadFileOrder},
        {"ids not rising", kSecondFile, 0, 8, true, eScanRecordCheck::BadFileOrder},
    };
    // Encoded once; each row starts from its own copy.
    const std::vector<uint8_t> sound = CDRScanRecordWriter::Encode(SmallRecord());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<uint8_t> bytes = sound;
        if (row.offset == kCut) {
            // Cutting to 0 gives an empty record, and cutting to kScanRecordHeaderBytes leaves the
            // header alone; both are too short.
            bytes.resize(static_cast<size_t>(row.value));
        } else {
            PutLe(bytes, row.offset, row.value, row.width);
            if (row.reseal) Reseal(bytes);
        }
        tagScanRecord read;
        // Seeded so the check below shows that a refused read leaves its output untouched.
        read.device.identifier = "untouched";
        EXPECT_EQ(CDRScanRecordReader::Read(ByteSpan(bytes), read), row.expected);
        EXPECT_EQ(read.device.identifier, "untouched") << "nothing is kept from a refused record";
        // Every refusal the reader returns must have a non-empty description.
        EXPECT_STRNE(CDRScanRecordReader::Describe(row.expected), "");
    }
}

// Records rebuilt by AsVersion in versions 3, 2 and 1 must still read. Each one reports its own
// version and gives the fields that version leaves out as empty or zero.
TEST(ScanRecordReaderTest, OlderRecordsThatNameNoPartitionOrNoDiskAreStillRead)
{
    const tagScanRecord written = SmallRecord();
    for (const uint32_t version :
         {kScanRecordUndigestedVersion, kScanRecordDiskOnlyVersion, kScanRecordUnnamedVersion}) {
        SCOPED_TRACE(version);
        tagScanRecord read;
        ASSERT_EQ(CDRScanRecordReader::Read(ByteSpan(AsVersion(written, version)), read), eScanRecordCheck::Ok);
        EXPECT_EQ(read.version, version);
        EXPECT_EQ(read.device.identifier, written.device.identifier);
        // Only version 1 loses the node.
        EXPECT_EQ(read.device.node, version == kScanRecordUnnamedVersion ? "" : written.device.node);
        ASSERT_EQ(read.partitions.size(), 2u);
        EXPECT_EQ(read.partitions[0].startOffsetBytes, written.partitions[0].startOffsetBytes);
        // Version 1 keeps no volume serials, so they read back all zero.
        const std::array<uint8_t, 16> serial =
            version == kScanRecordUnnamedVersion ? std::array<uint8_t, 16>{} : written.partitions[0].volumeUuid;
        EXPECT_EQ(read.partitions[0].volumeUuid, serial);
        // Versions below 3 name no scanned partition, so it reads back default-constructed.
        const tagScanRecordPartition named =
            version < kScanRecordUndigestedVersion ? tagScanRecordPartition{} : written.scanned;
        EXPECT_TRUE(read.scanned == named);
        ASSERT_EQ(read.files.size(), 3u);
        EXPECT_EQ(read.files[2].name, "a.jpg");
        // Every older layout had its digests cut, so each file reads back with a digest length of
        // 0.
        EXPECT_EQ(read.files[2].digest.lengthBytes, 0u) << "no record is compared";
    }
}

// ReadDiskOnly reads the device, the partitions and the scanned partition, and stops before the
// files. The bytes up to the file count are enough, and the files are always left empty.
TEST(ScanRecordReaderTest, TheDiskIsReadFromTheFrontOfARecord)
{
    const tagScanRecord written = SmallRecord();
    const std::vector<uint8_t> sound = CDRScanRecordWriter::Encode(written);
    const std::vector<uint8_t> older = AsVersion1(written);
    const std::vector<uint8_t> diskOnly = AsVersion(written, kScanRecordDiskOnlyVersion);
    struct Row {
        const char* why;
        std::vector<uint8_t> bytes;
        eScanRecordCheck expected;
    };
    // Cut at the file count, yet claiming 4 partitions where only 2 fit before the cut.
    std::vector<uint8_t> tooManyPartitions(sound.begin(), sound.begin() + kFileCount);
    PutLe(tooManyPartitions, kPartitionCount, 4, 4);
    // The body length is set to end right after the partition count field (kPartitionCount - kBody
    // + 4 bytes), before the first partition. The partitions must be refused even though their
    // bytes are still in the vector.
    std::vector<uint8_t> shortBody = sound;
    PutLe(shortBody, 16, kPartitionCount - kBody + 4, 8);
    // clang-format off
    const Row rows[] = {
        {"the whole record", sound, eScanRecordCheck::Ok},
        {"up to the file count", std::vector<uint8_t>(sound.begin(), sound.begin() + kFileCount),
         eScanRecordCheck::Ok},
        {"an older record", older, eScanRecordCheck::Ok},
        {"a record naming no partition", diskOnly, eScanRecordCheck::Ok},
        {"cut in the scanned partition", std::vector<uint8_t>(sound.begin(), sound.begin() + kFileCount - 1),
         eScanRecordCheck::BadScanned},
        {"cut in the partitions", std::vector<uint8_t>(sound.begin(), sound.begin() + kScanned - 1),
         eScanRecordCheck::BadPartitions},
        {"more partitions than the bytes at hand", tooManyPartitions, eScanRecordCheck::BadPartitions},
        {"a body that ends before its partitions", shortBody, eScanRecordCheck::BadPartitions},
        {"cut in the node", std::vector<uint8_t>(sound.begin(), sound.begin() + kNodeLength + 6),
         eScanRecordCheck::BadDevice},
        {"header only", std::vector<uint8_t>(sound.begin(), sound.begin() + kBody), eScanRecordCheck::TooShort},
        {"not a record", std::vector<uint8_t>(64, 'x'), eScanRecordCheck::BadMagic},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        tagScanRecord read;
        read.device.identifier = "untouched";
        ASSERT_EQ(CDRScanRecordReader::ReadDiskOnly(ByteSpan(row.bytes), read), row.expected);
        if (row.expected != eScanRecordCheck::Ok) {
            EXPECT_EQ(read.device.identifier, "untouched");
            continue;
        }
        EXPECT_EQ(read.device.identifier, written.device.identifier);
        EXPECT_EQ(read.partitions.size(), 2u);
        EXPECT_TRUE(read.files.empty());
        // Only current-version rows carry a node, volume serials and a scanned partition, so only
        // they are compared whole.
        if (read.version == kScanRecordVersion) {
            EXPECT_TRUE(read.device == written.device);
            EXPECT_EQ(read.partitions, written.partitions);
            EXPECT_TRUE(read.scanned == written.scanned);
        }
    }
}

// A name one byte above its cap makes Encode return no bytes at all; it does not return a record
// with a shortened name.
TEST(ScanRecordWriterTest, EntriesAboveTheCapsAreNotWritten)
{
    tagScanRecord record = SmallRecord();
    record.files[1].name.assign(kScanRecordMaxNameBytes + 1, 'n');
    EXPECT_TRUE(CDRScanRecordWriter::Encode(record).empty());
}

// The written file holds exactly the encoded bytes, and the folder lists nothing else beside it. A
// write into a folder that does not exist must fail with an error and leave the folder as it was.
TEST(ScanRecordWriterTest, WritesThroughATemporaryFileAndLeavesNothingOnFailure)
{
    CTestFolder folder;
    const std::vector<uint8_t> bytes = CDRScanRecordWriter::Encode(SmallRecord());
    std::string error;
    const std::string path = folder.File("disk1-2026-12-13 at-01-00-00-c.tvr");
    ASSERT_TRUE(CDRScanRecordWriter::WriteFile(path, bytes, error)) << error;
    // A single entry shows that nothing besides the record remains after a successful write.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"disk1-2026-12-13 at-01-00-00-c.tvr"}));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, bytes);

    EXPECT_FALSE(CDRScanRecordWriter::WriteFile(folder.File("missing/record.tvr"), bytes, error));
    EXPECT_FALSE(error.empty());
    // Still one entry: the failed write left no file behind.
    EXPECT_EQ(folder.Entries().size(), 1u);
}

// One line per item: depth, text, files listed in its record.
template <class Record>
std::vector<std::string> Shape(CRecordingTreeCtrl& tree)
{
    std::vector<std::string> lines;
    // Items come in the order Subtree gives them, so the lists also compare the trees' order.
    for (Item* item : tree.Subtree()) {
        int depth = 0;
        // Depth is the number of parents above the item, so top items are at 0.
        for (Item* up = item->parent; up; up = up->parent) ++depth;
        // The caller picks Record to match the tree: tagPATH_ITEM_DATA for the path tree and
        // tagGROUP_ITEM_DATA for the group trees. Items without data count 0.
        const auto* data = static_cast<Record*>(item->data);
        lines.push_back(std::to_string(depth) + " " + item->text + " " +
                        std::to_string(data ? CheckWordCount(data->checkWord) : 0));
    }
    return lines;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes a scanned FAT32 disk image, scans it with one adapter and exports the result to
// disk1-c.tvr. A second adapter of the same disk then takes the imports, so the imported trees
// come from the record and not from the first adapter's scan. A fatal failure here ends SetUp
// early, and gtest then skips the test body.
class ScanRecordRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_disk.Make(m_folder));
        m_scanned = m_disk.MakeAdapter(m_folder);
        ASSERT_TRUE(m_scanned);
        ASSERT_TRUE(ScanVolumeOfDisk(*m_scanned, m_scannedViews));
        m_record = m_folder.File("disk1-c.tvr");
        ASSERT_EQ(m_scanned->ExportResult(&m_scannedViews.pathTree, m_record.c_str()), 0);
        m_importer = m_disk.MakeAdapter(m_folder);
        ASSERT_TRUE(m_importer);
    }
    void TearDown() override
    {
        // Only adapters that were made are used to free views, and views left empty by a refused
        // import are freed too.
        if (m_scanned) FreeViewRecords(*m_scanned, m_scannedViews);
        if (m_importer) FreeViewRecords(*m_importer, m_importedViews);
    }
    // Imports into the importer's own views with no stop callback and no callback argument.
    // TheCallerCanStopAnImport passes a callback instead.
    int Import(const std::string& path)
    {
        return m_importer->ImportScanRst(&m_importedViews.pathTree, &m_importedViews.fileTypeTree,
                                         &m_importedViews.deletedTree, path.c_str(), nullptr, nullptr);
    }

    CTestFolder m_folder;
    CScannedFat32Disk m_disk;
    CDRRefPtr<CDRProductAdapter> m_scanned;
    CDRRefPtr<CDRProductAdapter> m_importer;
    tagRecordingViews m_scannedViews;
    tagRecordingViews m_importedViews;
    std::string m_record;
};

TEST_F(ScanRecordRoundTripTest, AnImportedRecordGivesTheSameTreesAndReadableFiles)
{
    ASSERT_EQ(Import(m_record), 0);
    // The imported path, deleted and file-type trees must have the same items, depths and per-item
    // counts as the scanned ones.
    EXPECT_EQ(Shape<tagPATH_ITEM_DATA>(m_importedViews.pathTree), Shape<tagPATH_ITEM_DATA>(m_scannedViews.pathTree));
    EXPECT_EQ(Shape<tagGROUP_ITEM_DATA>(m_importedViews.deletedTree),
              Shape<tagGROUP_ITEM_DATA>(m_scannedViews.deletedTree));
    EXPECT_EQ(Shape<tagGROUP_ITEM_DATA>(m_importedViews.fileTypeTree),
              Shape<tagGROUP_ITEM_DATA>(m_scannedViews.fileTypeTree));
    EXPECT_EQ(m_importedViews.pathTree.GetFileItems(), m_scannedViews.pathTree.GetFileItems());
    EXPECT_EQ(m_importedViews.pathTree.GetAllFileSize(), m_scannedViews.pathTree.GetAllFileSize());

    // A file of the imported trees is read from the device without a scan.
    Item* dcim = FindCountedFolder(m_importedViews.pathTree, "DCIM");
    ASSERT_TRUE(dcim);
    bool readB = false;
    // Walks DCIM's linked file list and reads only b.jpg. The others are looked up but skipped.
    for (const tagFILE_LINK* link = static_cast<tagPATH_ITEM_DATA*>(dcim->data)->files; link; link = link->next) {
        const CDRRefPtr<IDRFileInfo> file =
            CDRRefPtr<IDRFileInfo>::Adopt(m_importer->GetFileInfo(static_cast<unsigned long long>(link->fileId)));
        ASSERT_TRUE(file);
        if (RecordNameUtf8(file.Get()) != "b.jpg") continue;
        const CDRRefPtr<IDRFileSystem> fileSystem =
            CDRRefPtr<IDRFileSystem>::Adopt(m_importer->GetFileSystem(file.Get()));
        ASSERT_TRUE(fileSystem);
        int kind = -1;
        const CDRRefPtr<IDRFileStream> stream =
            CDRRefPtr<IDRFileStream>::Adopt(fileSystem->GetStream(file.Get(), kind));
        ASSERT_TRUE(stream);
        // The buffer is 5000 bytes, so the comparison only passes if the source b.jpg is exactly
        // 5000 bytes long and all of it is read.
        std::string bytes(5000, '\0');
        ASSERT_EQ(stream->Read(0, &bytes[0], 5000), 0);
        EXPECT_EQ(bytes, ReadAll(m_folder.File("b.jpg")));
        readB = true;
    }
    // Shows that the loop found b.jpg at all, not merely that no read failed.
    EXPECT_TRUE(readB);

    // They are recovered too: the drive they are read from is the device.
    TickWholeTree(m_importedViews.pathTree);
    CTestFolder destination;
    CRecoveryRun run;
    // Ticking the whole imported path tree selects every file for the recovery run.
    ASSERT_TRUE(run.Run(*m_importer, destination.Path() + "/", kTreePath << 2, m_importedViews.Info()));
    EXPECT_EQ(run.endState, kTaskFinished);
    std::map<std::string, std::string> recovered;
    // Recovered files are keyed by name alone (the part after the last '/'), so the folders the
    // run creates do not matter.
    for (const auto& file : FilesBelow(destination.Path()))
        recovered[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    EXPECT_EQ(recovered["b.jpg"], ReadAll(m_folder.File("b.jpg")));

    // The imported results can be saved again, byte for byte the same.
    const std::string again = m_folder.File("again.tvr");
    ASSERT_EQ(m_importer->ExportResult(&m_importedViews.pathTree, again.c_str()), 0);
    // Exporting the imported views must give the same bytes as the first export, so the import
    // keeps everything the writer puts in a record.
    EXPECT_EQ(ReadAll(again), ReadAll(m_record));
}

// A file read back from a record is still judged by the entry the scan read
// for it: its entry overwritten since, it alone is not copied.
TEST_F(ScanRecordRoundTripTest, AnImportedFileIsStillJudgedByItsOwnEntry)
{
    ASSERT_EQ(Import(m_record), 0);
    // Finds the 32-byte directory entry whose 11-byte short name is NOTES   TXT. The search steps
    // 32 bytes from the start of the image, so it only looks at 32-byte aligned spots, where
    // directory entries lie.
    std::string image = ReadAll(m_disk.Image());
    const std::string shortName = "NOTES   TXT";
    size_t entry = 0;
    while (entry < image.size() && image.compare(entry, shortName.size(), shortName) != 0) entry += 32;
    ASSERT_LT(entry, image.size());
    // The entry is zeroed after the import, so the record still holds the file as the scan saw it,
    // while the disk no longer does.
    image.replace(entry, 32, std::string(32, '\0'));
    // Opened with in|out so the image is overwritten in place, keeping its size and not truncating
    // it.
    std::ofstream(m_disk.Image(), std::ios::binary | std::ios::in | std::ios::out)
        .write(image.data(), static_cast<std::streamsize>(image.size()));

    TickWholeTree(m_importedViews.pathTree);
    CTestFolder destination;
    CRecoveryRun run(128);
    ASSERT_TRUE(run.Run(*m_importer, destination.Path() + "/", kTreePath << 2, m_importedViews.Info()));
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    // Only the file whose entry changed is refused, and its neighbours are still recovered.
    EXPECT_EQ(outcomes["notes.txt"], kOutcomeSourceChanged);
    EXPECT_EQ(outcomes["b.jpg"], kOutcomeSuccess);
    EXPECT_EQ(outcomes["f07.txt"], kOutcomeSuccess);
}

TEST_F(ScanRecordRoundTripTest, TruncatedOrAlteredRecordsAreRefusedAndLogged)
{
    const std::string log = m_folder.File("recovery.log");
    // The log goes to a file and is flushed before each search, so every row can look for its own
    // message.
    ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
    GetTarskLogger()->SetLevel(0, 1);
    const std::string sound = ReadAll(m_record);
    struct Row {
        const char* why;
        std::string bytes;
        const char* logged;
    };
    std::string altered = sound;
    // Flips one bit of the middle byte without changing the length, so only the checksum can catch
    // it.
    altered[altered.size() / 2] ^= 0x20;
    const Row rows[] = {
        {"truncated", sound.substr(0, sound.size() - 100), "cut short"},
        {"one byte altered", altered, "checksum"},
        {"not a record", "hello", "shorter than its header"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string path = m_folder.Write("bad.tvr", row.bytes);
        // Each bad record is refused as unsound and leaves the path tree with no top items.
        EXPECT_EQ(Import(path), kScanRecordImportUnsound);
        EXPECT_TRUE(m_importedViews.pathTree.TopItems().empty()) << "no tree is filled";
        GetTarskLogger()->Flush();
        EXPECT_NE(ReadAll(log).find(row.logged), std::string::npos);
    }
    // A path with no file is refused as unsound as well.
    EXPECT_EQ(Import(m_folder.File("nothing-here.tvr")), kScanRecordImportUnsound);
    GetTarskLogger()->Close();
}

// The saved record is read, its device size raised by 512 bytes (one sector), re-encoded and
// written. The checksum is therefore sound, and the import must be refused because of the device
// alone, with no tree filled.
TEST_F(ScanRecordRoundTripTest, ARecordOfAnotherDeviceIsRefused)
{
    std::ifstream in(m_record, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tagScanRecord record;
    ASSERT_EQ(CDRScanRecordReader::Read(ByteSpan(bytes), record), eScanRecordCheck::Ok);
    record.device.sizeBytes += 512;
    std::string error;
    const std::string other = m_folder.File("other.tvr");
    ASSERT_TRUE(CDRScanRecordWriter::WriteFile(other, CDRScanRecordWriter::Encode(record), error));
    EXPECT_EQ(Import(other), -1);
    EXPECT_TRUE(m_importedViews.pathTree.TopItems().empty());
}

// A byte-for-byte copy of the scanned image: the same size, label, serial
// and partition table, another file.
class ScanRecordTwinDiskTest : public ScanRecordRoundTripTest {
protected:
    void SetUp() override
    {
        ScanRecordRoundTripTest::SetUp();
        m_twin = m_folder.File("twin.img");
        std::filesystem::copy_file(m_disk.Image(), m_twin);
    }
    // An adapter listing the disks, with each disk's answer to the record by
    // its image (the catalog's order is not the list's).
    CDRRefPtr<CDRProductAdapter> Attach(const std::vector<std::string>& images, const tagScanRecord& record,
                                        std::map<std::string, eScanRecordDisk>& answers)
    {
        CDRRefPtr<CDRProductAdapter> adapter = MakeImageAdapter(m_folder, images);
        if (!adapter) return adapter;
        // Answers are keyed by each device's node, which for these devices is the image path.
        for (int i = 0; i < adapter->GetDeviceTask().GetDeviceNum(); ++i) {
            const CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(adapter->GetDeviceTask().GetDevice(i));
            answers[ScanRecordDevice(device.Get()).node] = ScanRecordDiskOf(record, device.Get());
        }
        return adapter;
    }
    int ImportInto(CDRProductAdapter& adapter, const std::string& path, tagRecordingViews& views)
    {
        return adapter.ImportScanRst(&views.pathTree, &views.fileTypeTree, &views.deletedTree, path.c_str(), nullptr,
                                     nullptr);
    }
    // Reads the exported record from its file; true only when the reader accepts it as a whole.
    bool ReadRecord(tagScanRecord& record) const
    {
        const std::string bytes = ReadAll(m_record);
        return CDRScanRecordReader::Read(ByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                         record) == eScanRecordCheck::Ok;
    }
    std::string m_twin;
};

TEST_F(ScanRecordTwinDiskTest, ARecordNamesTheDiskItWasMadeOf)
{
    tagScanRecord record;
    ASSERT_TRUE(ReadRecord(record));
    // The record's node is the path of the image it was scanned from.
    EXPECT_EQ(record.device.node, m_disk.Image());

    // The twin first, so a match on what the disks share would take it.
    std::map<std::string, eScanRecordDisk> answers;
    // With both images listed, only the original answers Same, and the import loads from it.
    CDRRefPtr<CDRProductAdapter> both = Attach({m_twin, m_disk.Image()}, record, answers);
    ASSERT_TRUE(both);
    EXPECT_EQ(answers, (std::map<std::string, eScanRecordDisk>{{m_twin, eScanRecordDisk::Other},
                                                               {m_disk.Image(), eScanRecordDisk::Same}}));
    tagRecordingViews views;
    EXPECT_EQ(ImportInto(*both, m_record, views), 0);
    FreeViewRecords(*both, views);

    answers.clear();
    // With only the twin, the import is refused and fills no tree, although every byte of the twin
    // is alike.
    CDRRefPtr<CDRProductAdapter> twinOnly = Attach({m_twin}, record, answers);
    ASSERT_TRUE(twinOnly);
    EXPECT_EQ(answers, (std::map<std::string, eScanRecordDisk>{{m_twin, eScanRecordDisk::Other}}));
    tagRecordingViews twinViews;
    EXPECT_EQ(ImportInto(*twinOnly, m_record, twinViews), -1) << "never the results of another disk";
    EXPECT_TRUE(twinViews.pathTree.TopItems().empty());
    FreeViewRecords(*twinOnly, twinViews);
}

TEST_F(ScanRecordTwinDiskTest, AnOlderRecordIsImportedOnlyWhereOneDiskFitsIt)
{
    tagScanRecord record;
    ASSERT_TRUE(ReadRecord(record));
    // The version 1 record is written as its own file and read back, so Attach asks both disks
    // about what such a record actually holds.
    const std::vector<uint8_t> olderBytes = AsVersion1(record);
    const std::string older = m_folder.Write("older.tvr", std::string(olderBytes.begin(), olderBytes.end()));
    tagScanRecord olderRecord;
    ASSERT_EQ(CDRScanRecordReader::Read(ByteSpan(olderBytes), olderRecord), eScanRecordCheck::Ok);

    std::map<std::string, eScanRecordDisk> answers;
    CDRRefPtr<CDRProductAdapter> both = Attach({m_twin, m_disk.Image()}, olderRecord, answers);
    ASSERT_TRUE(both);
    EXPECT_EQ(answers, (std::map<std::string, eScanRecordDisk>{{m_twin, eScanRecordDisk::Unnamed},
                                                               {m_disk.Image(), eScanRecordDisk::Unnamed}}));
    tagRecordingViews views;
    // Both disks answer Unnamed, and with two that fit, the import is refused.
    EXPECT_EQ(ImportInto(*both, older, views), -1) << "either disk could be the one";
    EXPECT_TRUE(views.pathTree.TopItems().empty());
    FreeViewRecords(*both, views);

    // The fixture's importer was made of the scanned disk alone, so the one disk that fits takes
    // the older record.
    EXPECT_EQ(Import(older), 0) << "the one disk alike";
}

// One disk of three FAT32 partitions, each with a folder of its own: two
// labelled alike, so their tiles share a name and records are filed under
// it, and one labelled apart.
struct tagDiskPart {
    const char* label;
    const char* folder;
    uint64_t startSector;
};
// The parts lie back to back, each kPartSectors long: 2048 + 81920 = 83968, and 83968 + 81920 =
// 165888. The last ends at 247808 sectors, 126877696 bytes, inside the 128 MiB image.
const tagDiskPart kDiskParts[] = {{"TWIN", "TwinA", 2048}, {"TWIN", "TwinB", 83968}, {"SOLO", "Solo", 165888}};
constexpr int kTwinA = 0;
constexpr int kTwinB = 1;
constexpr int kSolo = 2;
constexpr uint64_t kPartSectors = 81920;  // 40 MiB: mtools reads FAT32 from 65525 clusters up

// Writes a partition table with one line per part into a sparse 128 MiB image. Each part is then
// built as its own FAT32 volume, labelled, given its folder and a 700-byte text file, and spliced
// into the disk at its start sector times 512. The first step that fails ends the build with
// false.
bool MakeThreePartitionDisk(const CTestFolder& folder, const std::string& disk)
{
    std::string table = "label: dos\n";
    for (const tagDiskPart& part : kDiskParts)
        table += "start=" + std::to_string(part.startSector) + ", size=" + std::to_string(kPartSectors) + ", type=c\n";
    if (!MakeSparseFile(disk, 128ull << 20) || !PartitionImage(disk, table)) return false;
    for (const tagDiskPart& part : kDiskParts) {
        const std::string volume = folder.File(std::string(part.folder) + ".img");
        if (!MakeFat32Image(volume, kPartSectors * 512, 512, 1) || !RunTool({"fatlabel", volume, part.label}) ||
            !RunMtool("mmd", volume, {std::string("::") + part.folder}) ||
            !RunMtool("mcopy", volume,
                      {folder.Write(std::string(part.folder) + ".txt", PatternFiller(700, 'p')),
                       std::string("::") + part.folder}) ||
            !SpliceFile(volume, disk, part.startSector * 512))
            return false;
    }
    return true;
}

// The disk's partitions as the drive page lists them, through the scan
// driver: each partition scanned once, its record saved as a deep scan's.
class ScanRecordTwinPartitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lists the disk with a fresh driver, so each test starts with its three partitions' rows
        // found.
        ASSERT_TRUE(MakeThreePartitionDisk(m_folder, m_disk)) << "the image tools failed";
        ListDisk(m_disk);
    }
    void TearDown() override { EndDriver(); }
    // A driver of its own lists the disk; its partitions' rows are found
    // anew (-1 for one not listed, which fails the case when `expect`).
    void ListDisk(const std::string& disk, bool expect = true)
    {
        EndDriver();
        m_driver = MakeImageDriver(m_folder, {disk});
        ASSERT_TRUE(m_driver);
        m_driver->OnChooseButton(kChooseDeleted);
        // The callback always answers true, so listing is never stopped.
        ASSERT_EQ(m_driver->GetDrives(
                      &m_rows, [](void*) { return true; }, nullptr),
                  0);
        m_partRows.clear();
        for (const tagDiskPart& part : kDiskParts) {
            m_partRows.push_back(RowAt(part.startSector));
            if (expect) ASSERT_GE(m_partRows.back(), 0) << part.folder << " is not listed";
        }
    }
    // Does nothing when no driver was made, so TearDown is harmless after a failed SetUp. The list
    // items are removed before the driver is reset.
    void EndDriver()
    {
        if (!m_driver) return;
        m_driver->DeleteAllListItems(&m_rows, 0, kListTypeFiles);
        m_driver->UpdateFunctionStep(2, 1, &m_rows, nullptr, nullptr, nullptr, nullptr);
        m_driver.reset();
    }
    // The driver's adapter as a product adapter, needed to free views filled through the driver.
    CDRProductAdapter& Adapter() { return *dynamic_cast<CDRProductAdapter*>(m_driver->GetAdapter()); }
    // Compares each row's partition start sector with the one asked for; -1 when no row matches.
    int RowAt(uint64_t startSector)
    {
        for (int row = 0; row < m_rows.GetItemCount(); ++row) {
            tagDiskPartitionInfo info{};
            m_driver->GetDiskPartitionInfo(m_rows.GetItemData(row), &info, false);
            if (info.startSector == startSector) return row;
        }
        return -1;
    }
    // The record of a scan of the partition, as the scanning page saves it.
    std::string ScanAndSave(int part)
    {
        tagRecordingViews views;
        m_rows.SetSelectedItem(m_partRows[static_cast<size_t>(part)]);
        EXPECT_EQ(m_driver->UpdateFunctionStep(1, 2, &m_rows, nullptr, nullptr, nullptr, nullptr), 1);
        m_driver->StartScan(views.Info(), 0);
        EXPECT_TRUE(WaitForTaskEnd(*m_driver, kThreadScan));
        const std::string path = m_folder.File(std::string(kDiskParts[part].folder) + ".tvr");
        EXPECT_EQ(m_driver->ExportResult(&views.pathTree, path.c_str()), 0);
        FreeViewRecords(Adapter(), views);
        return ReadAll(path);
    }
    // Loads the record into the partition's drive as the scanning page does
    // once the user took it; -1 when refused.
    int LoadInto(int part, const std::string& path, tagRecordingViews& views)
    {
        EXPECT_TRUE(m_driver->ChooseRecordDrive(&m_rows, m_partRows[static_cast<size_t>(part)]));
        return m_driver->ImportScanRst(&views.pathTree, &views.fileTypeTree, &views.deletedTree, path.c_str(), nullptr,
                                       nullptr);
    }

    CTestFolder m_folder;
    // Initialized from m_folder, which is declared above it and so is built first.
    const std::string m_disk = m_folder.File("three.img");
    std::unique_ptr<CDataRecoveryScanDriver> m_driver;
    CRecordingListCtrl m_rows;
    std::vector<int> m_partRows;
};

// Drives of one disk whose volumes carry one label share a record key, as
// disks of one label do: a record is offered, and loaded, only for the very
// partition it scanned; one that names no partition only where no other
// partition of the disk shares its name.
TEST_F(ScanRecordTwinPartitionTest, ARecordIsOfferedAndLoadedOnlyForThePartitionItScanned)
{
    const std::string twinBytes = ScanAndSave(kTwinA);
    const std::string soloBytes = ScanAndSave(kSolo);
    tagScanRecord twin;
    ASSERT_EQ(
        CDRScanRecordReader::Read(ByteSpan(reinterpret_cast<const uint8_t*>(twinBytes.data()), twinBytes.size()), twin),
        eScanRecordCheck::Ok);
    // The twin record's scanned partition starts at 2048 * 512 = 1048576 bytes.
    EXPECT_EQ(twin.scanned.startOffsetBytes, kDiskParts[kTwinA].startSector * 512);
    tagScanRecord solo;
    ASSERT_EQ(
        CDRScanRecordReader::Read(ByteSpan(reinterpret_cast<const uint8_t*>(soloBytes.data()), soloBytes.size()), solo),
        eScanRecordCheck::Ok);
    // Replaces the scanned partition with the partition list's entry that starts at 0 and spans
    // the whole device, giving a record of the whole disk.
    tagScanRecord wholeDisk = twin;
    for (const tagScanRecordPartition& p : twin.partitions)
        if (p.startOffsetBytes == 0 && p.sizeBytes == twin.device.sizeBytes) wholeDisk.scanned = p;
    // Without such an entry, wholeDisk would equal twin, and its case would test nothing.
    ASSERT_FALSE(wholeDisk.scanned == twin.scanned) << "the disk lists its whole-disk entry";

    // Records are kept as strings so each case can be written to a file unchanged.
    const auto bytesOf = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    struct tagCase {
        const char* why;
        std::string record;
        int part;
        int answer;
        const char* folder;  // what a load shows; null when it is refused
    };
    const tagCase kCases[] = {
        {"its own partition", twinBytes, kTwinA, kScanRecordDiskSame, "TwinA"},
        {"the other partition of one label", twinBytes, kTwinB, kScanRecordDiskOther, nullptr},
        {"a partition of another label", twinBytes, kSolo, kScanRecordDiskOther, nullptr},
        {"a record of the whole disk, for a partition", bytesOf(CDRScanRecordWriter::Encode(wholeDisk)), kTwinA,
         kScanRecordDiskOther, nullptr},
        {"an older record naming no partition, where two share its name",
         bytesOf(AsVersion(twin, kScanRecordDiskOnlyVersion)), kTwinA, kScanRecordDiskOther, nullptr},
        {"the same, for the other of the two", bytesOf(AsVersion(twin, kScanRecordDiskOnlyVersion)), kTwinB,
         kScanRecordDiskOther, nullptr},
        {"an older record naming no disk, where two share its name", bytesOf(AsVersion1(twin)), kTwinA,
         kScanRecordDiskOther, nullptr},
        {"its own partition, of a name no other partition shows", soloBytes, kSolo, kScanRecordDiskSame, "Solo"},
        {"its own record cut short by a byte", soloBytes.substr(0, soloBytes.size() - 1), kSolo, kScanRecordDiskUnknown,
         nullptr},
        {"its own record with a byte appended", soloBytes + 'x', kSolo, kScanRecordDiskUnknown, nullptr},
        {"an older record naming no partition, of a name shown once",
         bytesOf(AsVersion(solo, kScanRecordDiskOnlyVersion)), kSolo, kScanRecordDiskSame, "Solo"},
        {"an older record naming no disk, of a name shown once", bytesOf(AsVersion1(solo)), kSolo,
         kScanRecordDiskUnnamed, "Solo"},
    };
    // Each case is written to the same file, asked for the chosen row's answer, and then loaded
    // into that row.
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string path = m_folder.Write("asked.tvr", c.record);
        const int row = m_partRows[static_cast<size_t>(c.part)];
        EXPECT_EQ(m_driver->GetScanRecordDisk(&m_rows, row, path.c_str()), c.answer);
        tagRecordingViews views;
        // A record that cannot be read is refused as unsound, not as of another drive.
        const int load = c.folder                             ? kScanRecordImportLoaded
                         : c.answer == kScanRecordDiskUnknown ? kScanRecordImportUnsound
                                                              : kScanRecordImportFailed;
        EXPECT_EQ(LoadInto(c.part, path, views), load);
        if (c.folder) {
            EXPECT_TRUE(FindCountedFolder(views.pathTree, c.folder));
        } else {
            // A refused load leaves the path tree with no top items, whatever the answer was.
            EXPECT_TRUE(views.pathTree.TopItems().empty()) << "never shown as the chosen partition's";
        }
        FreeViewRecords(Adapter(), views);
    }
}

// A drive chosen for one load binds that load alone: an import made later
// without a choice (the results page's) finds its record's own disk, whether
// the chosen load was taken or refused.
TEST_F(ScanRecordTwinPartitionTest, AChosenDriveBindsOnlyTheNextLoad)
{
    const std::string twin = m_folder.Write("twin.tvr", ScanAndSave(kTwinA));
    const std::string solo = m_folder.Write("solo.tvr", ScanAndSave(kSolo));
    // Loading the twin record into TwinA is taken and into TwinB refused. Either way, the later
    // import of the solo record with no drive chosen finds the Solo partition.
    for (const int chosen : {kTwinA, kTwinB}) {
        SCOPED_TRACE(kDiskParts[chosen].folder);
        tagRecordingViews loaded;
        EXPECT_EQ(LoadInto(chosen, twin, loaded), chosen == kTwinA ? 0 : -1);
        FreeViewRecords(Adapter(), loaded);
        tagRecordingViews later;
        EXPECT_EQ(m_driver->ImportScanRst(&later.pathTree, &later.fileTypeTree, &later.deletedTree, solo.c_str(),
                                          nullptr, nullptr),
                  0);
        EXPECT_TRUE(FindCountedFolder(later.pathTree, "Solo"));
        FreeViewRecords(Adapter(), later);
    }
}

// Another file put at the chosen drive's image path (a copy: alike in every
// byte, another medium) before the load: the load is refused as a drive that
// is gone before the record is read, and no tree is filled; with the image
// back in its place the same record loads.
TEST_F(ScanRecordTwinPartitionTest, ALoadIntoAnotherMediumAtTheChosenDriveIsRefused)
{
    const std::string solo = m_folder.Write("solo.tvr", ScanAndSave(kSolo));
    const int row = m_partRows[static_cast<size_t>(kSolo)];
    // The image is moved aside and a copy is put at its path. The path and the bytes match, but
    // the file is another one, and the driver must see that the medium is not there.
    const std::string kept = m_disk + ".kept";
    ASSERT_EQ(std::rename(m_disk.c_str(), kept.c_str()), 0);
    std::filesystem::copy_file(kept, m_disk);
    EXPECT_FALSE(m_driver->IsDriveMediumThere(&m_rows, row));
    tagRecordingViews views;
    // Refused as a drive that is gone, before the record is read.
    EXPECT_EQ(LoadInto(kSolo, solo, views), kScanRecordImportDriveGone);
    EXPECT_TRUE(views.pathTree.TopItems().empty()) << "no tree is filled";
    FreeViewRecords(Adapter(), views);

    // With the original image back at its path the medium is there again, and the same record
    // loads.
    ASSERT_EQ(std::rename(kept.c_str(), m_disk.c_str()), 0);
    EXPECT_TRUE(m_driver->IsDriveMediumThere(&m_rows, row));
    tagRecordingViews back;
    EXPECT_EQ(LoadInto(kSolo, solo, back), kScanRecordImportLoaded);
    EXPECT_TRUE(FindCountedFolder(back.pathTree, "Solo"));
    FreeViewRecords(Adapter(), back);
}

// The chosen drive's image stops answering before the load: the look at it
// does not come back, so the load is refused as a drive that did not
// answer (it may answer again), not as one gone, and no tree is filled.
// Listed again once it answers, the same record loads.
TEST_F(ScanRecordTwinPartitionTest, ALoadIntoAChosenDriveThatStopsAnsweringIsRefusedAsSilent)
{
    // The disk is served through a file that can be made to stop answering. The test is skipped
    // where that file cannot be set up, with the reason it gives.
    CFailingFuseFile file(m_disk);
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    // Listed and scanned through the served path, so the later load reads from it.
    ListDisk(file.Path());
    const std::string solo = m_folder.Write("solo.tvr", ScanAndSave(kSolo));
    const int row = m_partRows[static_cast<size_t>(kSolo)];
    file.StopAt(1, 0);
    tagRecordingViews views;
    EXPECT_EQ(LoadInto(kSolo, solo, views), kScanRecordImportDriveSilent);
    // Read while the file still hangs, then the file is made to answer again before the checks, so
    // the driver's listing can recover.
    const bool stopped = file.Stopped();
    file.AnswerAgain();
    EXPECT_TRUE(stopped) << "the load never looked at the disk";
    // The driver records that the drive did not answer, and that is why the load was refused as
    // silent.
    EXPECT_TRUE(m_driver->WasDriveListedUnanswered(&m_rows, row));
    EXPECT_TRUE(views.pathTree.TopItems().empty()) << "no tree is filled";
    FreeViewRecords(Adapter(), views);

    // The look left while it hung may still be on its way back, and holds the
    // path's looks meanwhile: listed again until its partitions show.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ListDisk(file.Path(), false);
    while (m_partRows[static_cast<size_t>(kSolo)] < 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ListDisk(file.Path(), false);
    }
    // Once listed again, the same record loads into the Solo partition.
    ASSERT_GE(m_partRows[static_cast<size_t>(kSolo)], 0) << "not listed again once it answers";
    tagRecordingViews back;
    EXPECT_EQ(LoadInto(kSolo, solo, back), kScanRecordImportLoaded);
    EXPECT_TRUE(FindCountedFolder(back.pathTree, "Solo"));
    FreeViewRecords(Adapter(), back);
    // The driver lets the file go before it is unmounted.
    EndDriver();
}

// A stop callback that answers false ends the import with -1 and leaves no tree filled.
TEST_F(ScanRecordRoundTripTest, TheCallerCanStopAnImport)
{
    const int imported = m_importer->ImportScanRst(
        &m_importedViews.pathTree, &m_importedViews.fileTypeTree, &m_importedViews.deletedTree, m_record.c_str(),
        [](void*) { return false; }, nullptr);
    EXPECT_EQ(imported, -1);
    EXPECT_TRUE(m_importedViews.pathTree.TopItems().empty());
}

}  // namespace
