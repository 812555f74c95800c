// A saved scan record read from untrusted bytes: as given, and once more
// with its checksum put right so that the checks behind it are reached.
#include <cstdint>
#include <vector>

#include "ProductAdapter/CDRScanRecordReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace NORV;
    tagScanRecord record;
    CDRScanRecordReader::Read(ByteSpan(data, size), record);
    if (size < kScanRecordHeaderBytes + kScanRecordChecksumBytes) return 0;
    std::vector<uint8_t> sealed(data, data + size);
    const size_t at = size - kScanRecordChecksumBytes;
    const uint32_t crc = ScanRecordCrc32(sealed.data(), at);
    for (int i = 0; i < 4; ++i) sealed[at + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    CDRScanRecordReader::Read(ByteSpan(sealed), record);
    return 0;
}
