/*
 * Checks that text holds only Unicode scalar values. UTF-8 is decoded one character at a time and
 * refused at the first bad step.
 */
#include "UnicodeText.h"

#include <algorithm>

#include "VelmoraBasedCodec.h"

namespace SettingCore {

bool IsScalarValue(wchar_t c) { return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

std::optional<std::wstring> DecodeStrictUtf8(std::string_view utf8)
{
    std::wstring text;
    // Each character takes at least one byte, so the reservation is never outgrown.
    text.reserve(utf8.size());
    size_t at = 0;
    while (at < utf8.size()) {
        wchar_t c = 0;
        int used = VelmoraBased::u8towc(&c, utf8.data() + at, utf8.size() - at);
        // The shortest form only: a longer one would hide a character behind another byte count.
        if (used <= 0 || !IsScalarValue(c) || VelmoraBased::wcu8len(c) != used) return std::nullopt;
        text.push_back(c);
        at += static_cast<size_t>(used);
    }
    return text;
}

bool IsUnicodeText(std::string_view utf8) { return DecodeStrictUtf8(utf8).has_value(); }

// Wide text has no encoding to check, so only each character's range is tested.
bool IsUnicodeText(std::wstring_view text) { return std::all_of(text.begin(), text.end(), IsScalarValue); }

}  // namespace SettingCore
