// Hand-built NTFS file records for tests: a record header with its update
// sequence, attributes appended one after the other, and the update
// sequence put over the sector tails as a volume stores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tagTestRecord {
    std::vector<uint8_t> bytes;
    size_t next;  // where the next attribute goes
    uint16_t nextId = 0;
};

// An empty in-use record of `size` bytes whose update sequence covers
// sectors of `bytesPerSector`.
tagTestRecord MakeTestRecord(size_t size = 1024, size_t bytesPerSector = 512);
// Appends an attribute; returns its offset in the record.
size_t AddResident(tagTestRecord& record, uint32_t type, const std::vector<uint8_t>& value);
size_t AddNonResident(tagTestRecord& record, uint32_t type, uint64_t lowestVcn, uint64_t highestVcn,
                      uint64_t allocatedBytes, uint64_t dataBytes, const std::vector<uint8_t>& runs);
// A $FILE_NAME value: parent, sizes, namespace and the name (ASCII).
std::vector<uint8_t> FileNameValue(const std::string& name, uint8_t nameSpace, uint64_t allocatedBytes = 0,
                                   uint64_t realBytes = 0, uint64_t parent = 5);
// UTF-16LE of an ASCII text.
std::vector<uint8_t> Utf16(const std::string& text);
// Writes the end marker and moves each sector's tail into the update
// sequence, leaving the sequence number there: the record as stored.
void SealTestRecord(tagTestRecord& record, size_t bytesPerSector = 512);
// A $STANDARD_INFORMATION value: created 111, modified 222, accessed 333.
std::vector<uint8_t> StandardInformationValue();
// A sealed in-use record of `size` bytes numbered `number`, holding a
// standard information value and the file-name value given.
std::vector<uint8_t> SealedFileRecord(uint32_t number, const std::vector<uint8_t>& fileName, size_t size = 1024);
