// UTF-8 <-> wide text. Wide strings hold one code point per 32-bit wchar_t;
// 8-bit strings hold UTF-8, and the local 8-bit form is UTF-8 too.
// Code points up to 0x1FFFFF are accepted; surrogates and over-long forms are
// not rejected, so names read from disks survive a round trip unchanged.
#pragma once

#include <cstddef>
#include <string>

#include "Core/Utf8.h"

namespace TarskBased {

// The coding of single characters and of bounded buffers is the shared
// core's (Core/Utf8.h): u8len, u8towc, u8swcslen, u8stowcs, wctou8, wcu8len
// and wcsu8slen behave as documented there.
using BaseCore::u8len;
using BaseCore::u8stowcs;
using BaseCore::u8swcslen;
using BaseCore::u8towc;
using BaseCore::wcsu8slen;
using BaseCore::wctou8;
using BaseCore::wcu8len;
// As BaseCore::wcstou8s.
long long wcstou8s(char* out, const wchar_t* s, size_t n);

// Both stop at the first zero; utf8_to_wide keeps what decoded before the
// first invalid sequence. Null gives an empty string.
std::wstring utf8_to_wide(const char* s);
std::string wide_to_utf8(const wchar_t* s);
// The local 8-bit form is UTF-8: both copy. pText must not be null.
std::string local_to_utf8(const char* pText);
std::string utf8_to_local(const char* pText);

}  // namespace TarskBased
