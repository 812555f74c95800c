// A JPEG frame header (ISO/IEC 10918-1, B.2.2), from its marker on; all
// fields big-endian.
//
//   offset size value
//   0      2    FF and a start-of-frame code
//   2      2    segment length, the marker excluded
//   4      1    sample precision
//   5      2    number of lines (0: given later by a DNL marker)
//   7      2    samples per line
//   9      1    number of components, 1 to 4
//   10     3n   per component: identifier, sampling factors (horizontal in
//                the high four bits), quantisation table
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class eJpegFrameCheck { Ok, TooShort, BadComponentCount, ComponentsCutShort };

class CDRJpegFrameView {
public:
    static constexpr size_t kFixedBytes = 10;
    static constexpr size_t kComponentBytes = 3;
    static constexpr uint8_t kMaxComponents = 4;

    static eJpegFrameCheck Check(ondisk::ByteSpan bytes);
    static std::optional<CDRJpegFrameView> From(ondisk::ByteSpan bytes);

    // The segment's bytes with its marker.
    unsigned long long SegmentBytes() const { return ondisk::ReadBe16(m_bytes, 2) + 2ull; }
    uint16_t Height() const { return ondisk::ReadBe16(m_bytes, 5); }
    uint16_t Width() const { return ondisk::ReadBe16(m_bytes, 7); }
    uint8_t Components() const { return m_bytes.data[9]; }
    uint8_t ComponentId(uint8_t index) const { return m_bytes.data[Component(index)]; }
    uint8_t Horizontal(uint8_t index) const { return m_bytes.data[Component(index) + 1] >> 4; }
    uint8_t Vertical(uint8_t index) const { return m_bytes.data[Component(index) + 1] & 0x0F; }

private:
    explicit CDRJpegFrameView(ondisk::ByteSpan bytes) : m_bytes(bytes) {}
    static size_t Component(uint8_t index) { return kFixedBytes + index * kComponentBytes; }
    ondisk::ByteSpan m_bytes;
};

}  // namespace NORV
