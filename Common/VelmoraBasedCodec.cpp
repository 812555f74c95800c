#include "VelmoraBasedCodec.h"

#include "Core/Utf8.h"

namespace VelmoraBased {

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

long u8stowcs(wchar_t* out, const char* s, size_t count)
{
    return static_cast<long>(BaseCore::u8stowcs(out, s, count));
}

int wctou8(char* out, wchar_t c)
{
    return BaseCore::wctou8(out, c);
}

int wcu8len(wchar_t c)
{
    return BaseCore::wcu8len(c);
}

size_t wcsu8slen(const wchar_t* s)
{
    return BaseCore::wcsu8slen(s);
}

size_t wcstou8s(char* out, const wchar_t* s, size_t n)
{
    return BaseCore::wcstou8s(out, s, n);
}

std::wstring utf8_2_wide(const char* s)
{
    return BaseCore::Utf8ToWide(s);
}

std::string wide_2_utf8(const wchar_t* s)
{
    return BaseCore::WideToUtf8(s);
}

}  // namespace VelmoraBased
