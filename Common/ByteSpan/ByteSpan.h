// The one borrowed byte span of the tree and the field readers over it. A
// view of an on-disk structure holds a span and reads each field through
// ReadLe* / ReadBe*, after its one check has bounded every offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondisk {

struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;

    constexpr ByteSpan() = default;
    constexpr ByteSpan(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}
    explicit ByteSpan(const std::vector<uint8_t>& bytes) : data(bytes.data()), size(bytes.size()) {}

    // Whether [offset, offset + length) lies inside; the test cannot wrap.
    constexpr bool Fits(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
    // That part of the span; empty when it does not lie inside.
    constexpr ByteSpan Sub(size_t offset, size_t length) const
    {
        return Fits(offset, length) ? ByteSpan(data + offset, length) : ByteSpan();
    }
};

// The readers below trust that the field fits: the caller has checked it.
constexpr uint16_t ReadLe16(ByteSpan s, size_t offset)
{
    return static_cast<uint16_t>(s.data[offset] | (s.data[offset + 1] << 8));
}
constexpr uint32_t ReadLe32(ByteSpan s, size_t offset)
{
    return ReadLe16(s, offset) | (static_cast<uint32_t>(ReadLe16(s, offset + 2)) << 16);
}
constexpr uint64_t ReadLe64(ByteSpan s, size_t offset)
{
    return ReadLe32(s, offset) | (static_cast<uint64_t>(ReadLe32(s, offset + 4)) << 32);
}
constexpr uint16_t ReadBe16(ByteSpan s, size_t offset)
{
    return static_cast<uint16_t>((s.data[offset] << 8) | s.data[offset + 1]);
}
constexpr uint32_t ReadBe32(ByteSpan s, size_t offset)
{
    return (static_cast<uint32_t>(ReadBe16(s, offset)) << 16) | ReadBe16(s, offset + 2);
}
constexpr uint64_t ReadBe64(ByteSpan s, size_t offset)
{
    return (static_cast<uint64_t>(ReadBe32(s, offset)) << 32) | ReadBe32(s, offset + 4);
}

// N bytes at offset, as stored (identifiers, GUIDs).
template <size_t N>
constexpr std::array<uint8_t, N> ReadBytes(ByteSpan s, size_t offset)
{
    std::array<uint8_t, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = s.data[offset + i];
    return out;
}

template <size_t N>
constexpr bool AllZero(const std::array<uint8_t, N>& bytes)
{
    for (uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

}  // namespace ondisk

// The disk catalog and the engine read on-disk fields with these names as
// their own.
namespace diskarb {
using namespace ondisk;
}
namespace NORV {
using namespace ondisk;
}
