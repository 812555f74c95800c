/*
 * Computes the scan record's CRC-32 from a 256-entry table built at compile time from the
 * reflected polynomial 0xEDB88320.
 */
#include "ProductAdapter/DRScanRecord.h"

namespace NORV {

namespace {

struct tagCrcTable {
    std::array<uint32_t, 256> entries{};
    constexpr tagCrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

constexpr tagCrcTable kCrcTable;

}  // namespace

uint32_t ScanRecordCrc32(const uint8_t* bytes, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    // Standard check value: the bytes "123456789" give 0xCBF43926.
    for (size_t i = 0; i < length; ++i) crc = kCrcTable.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace NORV
