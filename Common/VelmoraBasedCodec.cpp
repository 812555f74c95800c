/*
 * Forwards the library's UTF-8 and wide text conversions to the shared core, casting u8stowcs's
 * long long result to long.
 */
#include "VelmoraBasedCodec.h"

namespace VelmoraBased {

long u8stowcs(wchar_t* out, const char* s, size_t count)
{
    return static_cast<long>(BaseCore::u8stowcs(out, s, count));
}

std::wstring utf8_2_wide(const char* s) { return BaseCore::Utf8ToWide(s); }

std::string wide_2_utf8(const wchar_t* s) { return BaseCore::WideToUtf8(s); }

}  // namespace VelmoraBased
