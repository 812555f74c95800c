/*
 * Builds NTFS file record images byte by byte for tests. MakeTestRecord writes the header and
 * leaves room for the update sequence array. AddResident and AddNonResident then append attributes
 * at tagTestRecord::next, each taking the next attribute id. SealTestRecord must come last: it
 * writes the end marker and the bytes-in-use count, then swaps each sector's last two bytes into
 * the array. FileNameValue, Utf16 and StandardInformationValue build attribute values, and
 * SealedFileRecord runs the whole sequence for a record with two attributes.
 */
#include "NtfsRecordBytes.h"

#include "FileSystemCommon/CDRMftRecord.h"
#include "PutBytes.h"

namespace {

// The update sequence array starts here; the header's field at offset 4 points to it.
constexpr size_t kUsaOffset = 0x30;
constexpr uint16_t kSequenceNumber = 0x0A0B;

// Rounds up to a multiple of 8, e.g. 43 + 7 = 50, masked to 48.
size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

}  // namespace

tagTestRecord MakeTestRecord(size_t size, size_t bytesPerSector)
{
    tagTestRecord r{std::vector<uint8_t>(size, 0), 0};
    r.bytes[0] = 'F';
    r.bytes[1] = 'I';
    r.bytes[2] = 'L';
    r.bytes[3] = 'E';
    // Integer division drops a partial sector. For 1024 / 512 there are 2 sectors, so the array
    // count is 3: the sequence number plus one saved tail per sector.
    const size_t sectors = size / bytesPerSector;
    PutLe16(r.bytes, 4, kUsaOffset);
    PutLe16(r.bytes, 6, static_cast<uint16_t>(sectors + 1));
    PutLe16(r.bytes, 0x10, 1);  // sequence
    PutLe16(r.bytes, 0x12, 1);  // links
    PutLe16(r.bytes, 0x16, 1);  // in use
    PutLe32(r.bytes, 0x1C, static_cast<uint32_t>(size));
    // The first attribute goes right after the array, aligned. For 2 sectors: 0x30 + 2 + 4 = 54,
    // rounded up to 56 (0x38).
    r.next = Align8(kUsaOffset + 2 + 2 * sectors);
    PutLe16(r.bytes, 0x14, static_cast<uint16_t>(r.next));
    return r;
}

size_t AddResident(tagTestRecord& r, uint32_t type, const std::vector<uint8_t>& value)
{
    const size_t at = r.next;
    // A resident attribute has a 24-byte header before its value. A 72-byte standard information
    // value gives 96.
    const size_t length = Align8(24 + value.size());
    PutLe32(r.bytes, at, type);
    PutLe32(r.bytes, at + 4, static_cast<uint32_t>(length));
    // Each attribute takes the record's next id, so ids follow the order of the Add calls.
    PutLe16(r.bytes, at + 0x0E, r.nextId++);
    PutLe32(r.bytes, at + 0x10, static_cast<uint32_t>(value.size()));
    PutLe16(r.bytes, at + 0x14, 24);
    // The value is copied with at(), so a value running past the record's end throws
    // std::out_of_range.
    for (size_t i = 0; i < value.size(); ++i) r.bytes.at(at + 24 + i) = value[i];
    r.next += length;
    return at;
}

size_t AddNonResident(tagTestRecord& r, uint32_t type, uint64_t lowestVcn, uint64_t highestVcn, uint64_t allocatedBytes,
                      uint64_t dataBytes, const std::vector<uint8_t>& runs)
{
    const size_t at = r.next;
    // A 0x40-byte header, the run bytes, and one byte for the run list's terminator. The record is
    // zero-filled, so that byte is already 0. Three run bytes give 0x40 + 3 + 1 = 68, rounded up
    // to 72.
    const size_t length = Align8(0x40 + runs.size() + 1);
    PutLe32(r.bytes, at, type);
    PutLe32(r.bytes, at + 4, static_cast<uint32_t>(length));
    // Byte 8 set to 1 marks the attribute non-resident.
    r.bytes.at(at + 8) = 1;
    PutLe16(r.bytes, at + 0x0A, 0x40);
    PutLe16(r.bytes, at + 0x0E, r.nextId++);
    PutLe64(r.bytes, at + 0x10, lowestVcn);
    PutLe64(r.bytes, at + 0x18, highestVcn);
    // The run list offset matches where the loop below copies the runs.
    PutLe16(r.bytes, at + 0x20, 0x40);
    PutLe64(r.bytes, at + 0x28, allocatedBytes);
    PutLe64(r.bytes, at + 0x30, dataBytes);
    PutLe64(r.bytes, at + 0x38, dataBytes);
    for (size_t i = 0; i < runs.size(); ++i) r.bytes.at(at + 0x40 + i) = runs[i];
    r.next += length;
    return at;
}

std::vector<uint8_t> Utf16(const std::string& text)
{
    std::vector<uint8_t> units;
    for (char c : text) {
        // Each char becomes one code unit with a zero high byte, so only ASCII text yields the
        // intended characters.
        units.push_back(static_cast<uint8_t>(c));
        units.push_back(0);
    }
    return units;
}

std::vector<uint8_t> FileNameValue(const std::string& name, uint8_t nameSpace, uint64_t allocatedBytes,
                                   uint64_t realBytes, uint64_t parent)
{
    // The fixed part is 0x42 bytes, with timestamps and flags left zero. The name length in
    // characters goes at 0x40 and the namespace at 0x41, and the UTF-16 name follows.
    std::vector<uint8_t> value(0x42, 0);
    PutLe64(value, 0, parent);
    PutLe64(value, 0x28, allocatedBytes);
    PutLe64(value, 0x30, realBytes);
    value[0x40] = static_cast<uint8_t>(name.size());
    value[0x41] = nameSpace;
    const std::vector<uint8_t> units = Utf16(name);
    value.insert(value.end(), units.begin(), units.end());
    return value;
}

void SealTestRecord(tagTestRecord& r, size_t bytesPerSector)
{
    // The end marker goes where the next attribute would start. Bytes in use then counts the
    // marker plus 4 more bytes.
    PutLe32(r.bytes, r.next, 0xFFFFFFFF);
    PutLe32(r.bytes, 0x18, static_cast<uint32_t>(r.next + 8));  // bytes in use
    PutLe16(r.bytes, kUsaOffset, kSequenceNumber);
    // Visits every whole sector. With 1024 / 512, k = 0 and 1, tails at 510 and 1022; their
    // original bytes go to 0x32 and 0x34 before the sequence number overwrites them.
    for (size_t k = 0; (k + 1) * bytesPerSector <= r.bytes.size(); ++k) {
        const size_t tail = (k + 1) * bytesPerSector - 2;
        r.bytes.at(kUsaOffset + 2 + 2 * k) = r.bytes[tail];
        r.bytes.at(kUsaOffset + 3 + 2 * k) = r.bytes[tail + 1];
        PutLe16(r.bytes, tail, kSequenceNumber);
    }
}

std::vector<uint8_t> StandardInformationValue()
{
    std::vector<uint8_t> value(72, 0);
    PutLe64(value, 0, 111);     // created
    PutLe64(value, 8, 222);     // modified
    PutLe64(value, 0x18, 333);  // accessed
    return value;
}

std::vector<uint8_t> SealedFileRecord(uint32_t number, const std::vector<uint8_t>& fileName, size_t size)
{
    tagTestRecord record = MakeTestRecord(size);
    // The record's own number goes at offset 0x2C.
    PutLe32(record.bytes, 0x2C, number);
    AddResident(record, NORV::kNtfsStandardInformation, StandardInformationValue());
    AddResident(record, NORV::kNtfsFileName, fileName);
    SealTestRecord(record);
    return record.bytes;
}
