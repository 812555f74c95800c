// Little-endian fields written into test fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The low byte goes first. The offset is not checked: offset + 1 must lie within the vector.
inline void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Two 16-bit halves, the low half at offset.
inline void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    PutLe16(bytes, offset, static_cast<uint16_t>(value));
    PutLe16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

// e.g. 0x0102030405060708 is stored as 08 07 06 05 04 03 02 01.
inline void PutLe64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value)
{
    PutLe32(bytes, offset, static_cast<uint32_t>(value));
    PutLe32(bytes, offset + 4, static_cast<uint32_t>(value >> 32));
}
