/*
 * Reads an APFS object map header in place from any span holding every field the accessors read.
 */
#include "APFS/CDRApfsOmapView.h"

namespace NORV {

namespace {

// 56 covers the last field read, the 8-byte tree address at offset 48.
constexpr size_t kFieldsBytes = 56;

}  // namespace

eApfsOmapCheck CDRApfsOmapView::Check(ByteSpan bytes)
{
    return bytes.size < kFieldsBytes ? eApfsOmapCheck::TooShort : eApfsOmapCheck::Ok;
}

std::optional<CDRApfsOmapView> CDRApfsOmapView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsOmapCheck::Ok) return std::nullopt;
    return CDRApfsOmapView(bytes);
}

}  // namespace NORV
