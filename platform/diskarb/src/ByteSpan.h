// A borrowed run of bytes and the little- and big-endian field readers over it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace diskarb {

struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;

    ByteSpan() = default;
    ByteSpan(const uint8_t* d, size_t n) : data(d), size(n) {}
    explicit ByteSpan(const std::vector<uint8_t>& v) : data(v.data()), size(v.size()) {}

    // The part [offset, offset + length); empty when it does not lie inside.
    ByteSpan Sub(size_t offset, size_t length) const
    {
        if (offset > size || length > size - offset) return ByteSpan();
        return ByteSpan(data + offset, length);
    }
};

// Callers check offset + width against the span first (each view's Check does).
inline uint16_t ReadLe16(ByteSpan s, size_t off)
{
    return static_cast<uint16_t>(s.data[off] | (s.data[off + 1] << 8));
}
inline uint32_t ReadLe32(ByteSpan s, size_t off)
{
    return static_cast<uint32_t>(ReadLe16(s, off)) | (static_cast<uint32_t>(ReadLe16(s, off + 2)) << 16);
}
inline uint64_t ReadLe64(ByteSpan s, size_t off)
{
    return static_cast<uint64_t>(ReadLe32(s, off)) | (static_cast<uint64_t>(ReadLe32(s, off + 4)) << 32);
}

// N bytes at off, as stored.
template <size_t N>
std::array<uint8_t, N> ReadBytes(ByteSpan s, size_t off)
{
    std::array<uint8_t, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = s.data[off + i];
    return out;
}

template <size_t N>
bool AllZero(const std::array<uint8_t, N>& bytes)
{
    for (uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

}  // namespace diskarb
