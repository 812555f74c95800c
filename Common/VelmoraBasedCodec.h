// UTF-8 <-> wide text. Wide strings hold one code point per 32-bit wchar_t;
// code points up to 0x1FFFFF are encoded, without surrogate or over-long checks.
// The local 8-bit form is UTF-8, so the local conversions copy.
#pragma once

#include <cstddef>
#include <string>

#include "Core/Utf8.h"

namespace VelmoraBased {

// The coding of single characters and of bounded buffers is the shared
// core's (Core/Utf8.h): u8len, u8towc, u8swcslen, wctou8, wcu8len, wcsu8slen
// and wcstou8s behave as documented there.
using BaseCore::u8len;
using BaseCore::u8swcslen;
using BaseCore::u8towc;
using BaseCore::wcstou8s;
using BaseCore::wcsu8slen;
using BaseCore::wctou8;
using BaseCore::wcu8len;
// As BaseCore::u8stowcs.
long u8stowcs(wchar_t* out, const char* s, size_t count);

// The characters decoded before the first invalid sequence.
std::wstring utf8_2_wide(const char* s);
std::string wide_2_utf8(const wchar_t* s);
// Copies; s must not be null.
std::string local_2_utf8(const char* s);
std::string utf8_2_local(const char* s);

}  // namespace VelmoraBased
