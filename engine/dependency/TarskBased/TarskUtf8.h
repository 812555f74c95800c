// UTF-8 <-> wide text. Wide strings hold one code point per 32-bit wchar_t;
// 8-bit strings hold UTF-8, and the local 8-bit form is UTF-8 too.
// Code points up to 0x1FFFFF are accepted; surrogates and over-long forms are
// not rejected, so names read from disks survive a round trip unchanged.
#pragma once

#include <cstddef>
#include <string>

namespace TarskBased {

// Length of the sequence led by s[0]: 0 for null, n == 0 or a zero byte; -1 for
// a byte that cannot lead a sequence.
int u8len(const char* s, size_t n);
// Decodes one character from at most n bytes: bytes used (1..4), 0 at the end
// of the text, -1 for a null out, a bad lead or follow byte, or a sequence
// that n cuts short.
int u8towc(wchar_t* out, const char* s, size_t n);
// Wide characters that s decodes to; each byte that does not start a valid
// sequence counts 6 so a buffer of this size is never too small.
size_t u8swcslen(const char* s);
// Decodes up to count characters: -1 at the first invalid sequence; count when
// the buffer filled first (no terminator); else characters + 1, terminator written.
long long u8stowcs(wchar_t* out, const char* s, size_t count);

// Encodes c plus a zero byte into out (room for 5 bytes): bytes written, or -1
// above 0x1FFFFF.
int wctou8(char* out, wchar_t c);
int wcu8len(wchar_t c);
// Bytes that wcstou8s needs for s; 6 for each code point above 0x1FFFFF.
size_t wcsu8slen(const wchar_t* s);
// Encodes while the next character fits in n bytes; out needs n + 1 bytes. A
// code point above 0x1FFFFF is written as "&#x00;".
long long wcstou8s(char* out, const wchar_t* s, size_t n);

// Both stop at the first zero; utf8_to_wide keeps what decoded before the
// first invalid sequence. Null gives an empty string.
std::wstring utf8_to_wide(const char* s);
std::string wide_to_utf8(const wchar_t* s);
// The local 8-bit form is UTF-8: both copy. pText must not be null.
std::string local_to_utf8(const char* pText);
std::string utf8_to_local(const char* pText);

}  // namespace TarskBased
