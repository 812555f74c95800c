// Writes fields into hand-built byte images, in either byte order. The
// image must already hold the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The low `width` bytes of value at offset, least significant first.
inline void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

// The low `width` bytes of value at offset, most significant first.
inline void PutBe(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

inline void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) { PutLe(bytes, offset, value, 2); }
inline void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { PutLe(bytes, offset, value, 4); }
inline void PutLe64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value) { PutLe(bytes, offset, value, 8); }
inline void PutBe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) { PutBe(bytes, offset, value, 2); }
inline void PutBe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { PutBe(bytes, offset, value, 4); }
inline void PutBe64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value) { PutBe(bytes, offset, value, 8); }
