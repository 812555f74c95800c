// The file header of a PSD or PSB document (the Photoshop File Formats
// document, "File Header Section"), with the colour mode data length
// that follows it; all fields big-endian.
//
//   offset size value
//   0      4    "8BPS"
//   4      2    version: 1 PSD, 2 PSB
//   6      6    reserved
//   12     2    channels, 1 to 56
//   14     4    height, 1 to 30,000 (PSB: 300,000)
//   18     4    width, likewise
//   22     2    bits per channel: 1, 8, 16 or 32
//   24     2    colour mode
//   26     4    length of the colour mode data behind it
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"

namespace NORV {

enum class ePsdHeaderCheck { Ok, TooShort, BadSignature, BadVersion, BadChannels, BadSize, BadDepth };

class CDRPsdHeaderView {
public:
    static constexpr size_t kBytes = 30;

    static ePsdHeaderCheck Check(ondisk::ByteSpan bytes);
    static std::optional<CDRPsdHeaderView> From(ondisk::ByteSpan bytes);

    bool IsLargeDocument() const { return ondisk::ReadBe16(m_bytes, 4) == 2; }
    uint16_t Channels() const { return ondisk::ReadBe16(m_bytes, 12); }
    uint32_t Height() const { return ondisk::ReadBe32(m_bytes, 14); }
    uint32_t Width() const { return ondisk::ReadBe32(m_bytes, 18); }
    uint16_t Depth() const { return ondisk::ReadBe16(m_bytes, 22); }
    uint32_t ColourModeBytes() const { return ondisk::ReadBe32(m_bytes, 26); }

private:
    explicit CDRPsdHeaderView(ondisk::ByteSpan bytes) : m_bytes(bytes) {}
    ondisk::ByteSpan m_bytes;
};

}  // namespace NORV
