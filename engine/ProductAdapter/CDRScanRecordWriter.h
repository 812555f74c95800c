// Writes a saved scan record (DRScanRecord.h): the bytes are built in memory,
// written to a temporary file next to the destination and renamed over it,
// so a reader never meets a half-written record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ProductAdapter/DRScanRecord.h"

namespace NORV {

class CDRScanRecordWriter {
public:
    // The record's bytes; empty when an entry exceeds the format's caps.
    static std::vector<uint8_t> Encode(const tagScanRecord& record);
    // False, with error set and nothing left behind, when the file cannot be
    // written completely.
    static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
};

}  // namespace NORV
