/*
 * Copies the packed text and up to kMaxLengths item lengths; a null lengths pointer or a count of
 * zero or less leaves the length list empty.
 */
#include "CListProperty.h"

#include <algorithm>
#include <utility>

namespace quillon {

CListProperty::CListProperty(std::string key, const char* packed, const int* lengths, int count)
    : m_key(std::move(key)), m_packed(packed != nullptr ? packed : "")
{
    if (lengths != nullptr && count > 0) m_lengths.assign(lengths, lengths + std::min(count, kMaxLengths));
}

}  // namespace quillon
