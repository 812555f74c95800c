/*
 * Builds a view only over input of at least 512 bytes, and the view covers exactly the first 512
 * of them.
 */
#include "FileSystemCommon/CDRNtfsBootView.h"

namespace NORV {

eNtfsBootCheck CDRNtfsBootView::Check(ByteSpan bytes)
{
    if (!bytes.data || bytes.size < kSize) return eNtfsBootCheck::TooShort;
    return eNtfsBootCheck::Ok;
}

std::optional<CDRNtfsBootView> CDRNtfsBootView::From(ByteSpan bytes)
{
    if (Check(bytes) != eNtfsBootCheck::Ok) return std::nullopt;
    return CDRNtfsBootView(ByteSpan(bytes.data, kSize));
}

}  // namespace NORV
