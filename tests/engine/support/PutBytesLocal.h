// Little-endian fields put into hand-built byte images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    for (size_t i = 0; i < 2; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutLe64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}
