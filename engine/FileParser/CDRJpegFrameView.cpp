/*
 * Validates a frame header: it needs the ten fixed bytes, a component count from 1 to 4, and three
 * bytes per component. Only then does From return a view, so every component accessor stays inside
 * the span.
 */
#include "FileParser/CDRJpegFrameView.h"

namespace NORV {

eJpegFrameCheck CDRJpegFrameView::Check(ondisk::ByteSpan bytes)
{
    if (!bytes.Fits(0, kFixedBytes)) return eJpegFrameCheck::TooShort;
    const uint8_t components = bytes.data[9];
    if (components == 0 || components > kMaxComponents) return eJpegFrameCheck::BadComponentCount;
    // For example, three components need 10 + 9 = 19 bytes.
    if (!bytes.Fits(kFixedBytes, components * kComponentBytes)) return eJpegFrameCheck::ComponentsCutShort;
    return eJpegFrameCheck::Ok;
}

std::optional<CDRJpegFrameView> CDRJpegFrameView::From(ondisk::ByteSpan bytes)
{
    if (Check(bytes) != eJpegFrameCheck::Ok) return std::nullopt;
    return CDRJpegFrameView(bytes);
}

}  // namespace NORV
