#include "FileSystemCommon/CDRFat32BpbView.h"

namespace NORV {

eFat32BpbCheck CDRFat32BpbView::Check(ByteSpan bytes)
{
    if (!bytes.data || bytes.size < kSize) return eFat32BpbCheck::TooShort;
    return eFat32BpbCheck::Ok;
}

std::optional<CDRFat32BpbView> CDRFat32BpbView::From(ByteSpan bytes)
{
    if (Check(bytes) != eFat32BpbCheck::Ok) return std::nullopt;
    return CDRFat32BpbView(ByteSpan(bytes.data, kSize));
}

std::string CDRFat32BpbView::Label() const
{
    std::string label(reinterpret_cast<const char*>(m_bytes.data + kOffLabel), kLabelSize);
    const size_t end = label.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : label.substr(0, end + 1);
}

}  // namespace NORV
