// Turns one MFT record of the fast scan into a file record: its name (from
// an extension record when its attribute list points there), times, flags,
// deleted marks and size, and the record numbers of itself and its parent.
// The record comes from a hostile table: every value is bounded by the
// record's bytes, and extension records are read only inside the table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

struct tagNtfsScannedRecord {
    CDRRefPtr<IDRFileInfo> file;
    uint64_t number = 0;        // as the record header states it
    uint64_t parentNumber = 0;  // 48 bits of the file name's parent reference
    bool folder = false;
    std::string name;
};

class CDRNtfsRecordReader {
public:
    // Reads the record at an MFT index into `buffer` (record size bytes);
    // false when it cannot be read.
    using ReadRecordFunc = std::function<bool(uint64_t index, std::vector<unsigned char>& buffer)>;

    // bytesPerSector: the volume's sector, which the update sequences
    // protect; recordCount: the MFT's slots, which bound extension numbers.
    CDRNtfsRecordReader(IDRFileSystem* fileSystem, int bytesPerSector, uint64_t recordCount, ReadRecordFunc read);

    // The file record of a valid, fixed-up record at MFT index `index`;
    // false when the record has no usable name or an extension record
    // cannot be read (the index is then skipped).
    bool Read(const std::vector<unsigned char>& record, uint64_t index, tagNtfsScannedRecord& out);

private:
    struct tagExtension {
        uint64_t dataBytes = 0;
        std::vector<unsigned char> fileName;
    };
    bool ReadExtension(const std::vector<unsigned char>& record, tagExtension& out);
    bool ExtensionDataBytes(const unsigned char* entry, uint64_t& bytes);
    bool ExtensionFileName(const unsigned char* entry, std::vector<unsigned char>& value);

    IDRFileSystem* m_fileSystem;
    int m_bytesPerSector;
    uint64_t m_recordCount;
    ReadRecordFunc m_read;
    std::vector<unsigned char> m_extension;
};

}  // namespace NORV
