/*
 * Thin wrappers: wide and UTF-8 conversion goes to the shared core, and the local form is already
 * UTF-8, so it is copied unchanged.
 */
#include "TarskBased/TarskUtf8.h"

#include "TarskBased/TarskGuard.h"

namespace TarskBased {

long long wcstou8s(char* out, const wchar_t* s, size_t n)
{
    return static_cast<long long>(BaseCore::wcstou8s(out, s, n));
}

std::wstring utf8_to_wide(const char* s) { return BaseCore::Utf8ToWide(s); }

std::string wide_to_utf8(const wchar_t* s) { return BaseCore::WideToUtf8(s); }

std::string local_to_utf8(const char* pText)
{
    // Checked before the copy, since building a std::string from a null pointer is undefined.
    TARSK_CHECK(pText);
    return pText;
}

std::string utf8_to_local(const char* pText)
{
    TARSK_CHECK(pText);
    return pText;
}

}  // namespace TarskBased
