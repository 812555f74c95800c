/*
 * Wraps a span as an APFS object header; From requires only the 32 header bytes.
 */
#include "APFS/CDRApfsObjectView.h"

namespace NORV {

eApfsObjectCheck CDRApfsObjectView::Check(ByteSpan bytes)
{
    return bytes.size < kHeaderBytes ? eApfsObjectCheck::TooShort : eApfsObjectCheck::Ok;
}

std::optional<CDRApfsObjectView> CDRApfsObjectView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsObjectCheck::Ok) return std::nullopt;
    return CDRApfsObjectView(bytes);
}

}  // namespace NORV
