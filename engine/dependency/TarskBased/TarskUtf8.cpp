#include "TarskBased/TarskUtf8.h"

#include "Core/Utf8.h"
#include "TarskBased/TarskGuard.h"

namespace TarskBased {

int u8len(const char* s, size_t n)
{
    return BaseCore::u8len(s, n);
}

int u8towc(wchar_t* out, const char* s, size_t n)
{
    return BaseCore::u8towc(out, s, n);
}

size_t u8swcslen(const char* s)
{
    return BaseCore::u8swcslen(s);
}

long long u8stowcs(wchar_t* out, const char* s, size_t count)
{
    return BaseCore::u8stowcs(out, s, count);
}

int wcu8len(wchar_t c)
{
    return BaseCore::wcu8len(c);
}

int wctou8(char* out, wchar_t c)
{
    return BaseCore::wctou8(out, c);
}

size_t wcsu8slen(const wchar_t* s)
{
    return BaseCore::wcsu8slen(s);
}

long long wcstou8s(char* out, const wchar_t* s, size_t n)
{
    return static_cast<long long>(BaseCore::wcstou8s(out, s, n));
}

std::wstring utf8_to_wide(const char* s)
{
    return BaseCore::Utf8ToWide(s);
}

std::string wide_to_utf8(const wchar_t* s)
{
    return BaseCore::WideToUtf8(s);
}

std::string local_to_utf8(const char* pText)
{
    TARSK_CHECK(pText);
    return pText;
}

std::string utf8_to_local(const char* pText)
{
    TARSK_CHECK(pText);
    return pText;
}

}  // namespace TarskBased
