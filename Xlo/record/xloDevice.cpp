/*
 * Stores the ten device texts by key, each key mapping to a fixed slot of the array.
 */
#include "xloDevice.h"

namespace xlo {

int xloDevice::WriteData(int key, const char* data, int)
{
    // For example, key kFirstKey + 3 lands in slot 3; any key outside the ten is refused.
    if (key < kFirstKey || key >= kFirstKey + static_cast<int>(kTextCount)) return -1;
    std::optional<std::string> text = TextOf(data);
    // An empty text is refused and the slot keeps its earlier value.
    if (!text) return -1;
    m_texts[static_cast<size_t>(key - kFirstKey)] = std::move(*text);
    return 0;
}

}  // namespace xlo
