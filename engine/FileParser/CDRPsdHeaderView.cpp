/*
 * Validates a PSD or PSB header field by field in file order, returning the first failing field's
 * code. The checks are the signature, version, channel count, sides limited by version, and depth.
 * From wraps the bytes only when every check passes.
 */
#include "FileParser/CDRPsdHeaderView.h"

#include <cstring>

namespace NORV {

namespace {

constexpr uint32_t kMaxChannels = 56;
constexpr uint32_t kMaxSide = 30000;
constexpr uint32_t kMaxLargeSide = 300000;

}  // namespace

ePsdHeaderCheck CDRPsdHeaderView::Check(ondisk::ByteSpan bytes)
{
    if (!bytes.Fits(0, kBytes)) return ePsdHeaderCheck::TooShort;
    // The signature is compared byte for byte on the first four bytes and is not read as a number.
    if (std::memcmp(bytes.data, "8BPS", 4) != 0) return ePsdHeaderCheck::BadSignature;
    const uint16_t version = ondisk::ReadBe16(bytes, 4);
    if (version != 1 && version != 2) return ePsdHeaderCheck::BadVersion;
    // A view is built inside Check to reuse the accessors. This is done only after the 30 bytes
    // are known to fit.
    const CDRPsdHeaderView view(bytes);
    if (view.Channels() == 0 || view.Channels() > kMaxChannels) return ePsdHeaderCheck::BadChannels;
    // Version 2, PSB, raises the side limit tenfold.
    const uint32_t maxSide = view.IsLargeDocument() ? kMaxLargeSide : kMaxSide;
    if (view.Height() == 0 || view.Height() > maxSide || view.Width() == 0 || view.Width() > maxSide) {
        return ePsdHeaderCheck::BadSize;
    }
    const uint16_t depth = view.Depth();
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32) return ePsdHeaderCheck::BadDepth;
    return ePsdHeaderCheck::Ok;
}

std::optional<CDRPsdHeaderView> CDRPsdHeaderView::From(ondisk::ByteSpan bytes)
{
    if (Check(bytes) != ePsdHeaderCheck::Ok) return std::nullopt;
    return CDRPsdHeaderView(bytes);
}

}  // namespace NORV
