// Whether the file-system record the scan read for a file (its directory
// entry, MFT record, inode or tree record) still stands where the scan read
// it: a source written over since the scan reads without any error, and the
// record that says where a file's data lies is the file's own evidence,
// whatever else is copied with it. The record is read again through the
// scan's device and compared with the digest the scan kept on the file's
// node; records that share a block are read once per check.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace NORV {

class IDRFileHandle;
class IDRFileInfo;

class CDRRecordCheck {
public:
    // False when the record now reads otherwise than the scan read it.
    // True for a file the scan kept no record of (a carved file, one of a
    // volume rebuilt without records) and for a record that cannot be read
    // now: its copy then tells the damage itself.
    bool Holds(IDRFileInfo* record, IDRFileHandle* device);

private:
    // The device's block at `index`, read on first use; shorter than a
    // block (empty too) where the device delivered less.
    const std::vector<uint8_t>& Block(IDRFileHandle* device, uint64_t index);

    std::map<std::pair<const IDRFileHandle*, uint64_t>, std::vector<uint8_t>> m_blocks;
};

}  // namespace NORV
