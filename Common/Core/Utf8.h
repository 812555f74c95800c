// UTF-8 <-> wide text. Wide strings hold one code point per 32-bit wchar_t;
// code points up to 0x1FFFFF are accepted. Surrogates and over-long forms are
// not rejected, so names read from disks survive a round trip unchanged.
#pragma once

#include <cstddef>
#include <string>

namespace BaseCore {

// Length of the sequence led by s[0]: 0 for null, n == 0 or a zero byte; 1..4;
// -1 for a byte that cannot lead a sequence.
int u8len(const char* s, size_t n);
// Decodes one character from at most n bytes: bytes used (1..4), 0 at the end
// of the text, -1 for a null out or an invalid or cut-short sequence. Reads
// nothing past a zero byte.
int u8towc(wchar_t* out, const char* s, size_t n);
// Wide characters s decodes to; each byte that does not start a valid
// sequence counts 6, so a buffer of this size is never too small.
size_t u8swcslen(const char* s);
// Null out: u8swcslen(s). Otherwise decodes up to count characters: -1 at the
// first invalid sequence, characters + 1 with a terminator when the text ended
// within count, count (no terminator) when it did not.
long long u8stowcs(wchar_t* out, const char* s, size_t count);

// 1..4, -1 above 0x1FFFFF.
int wcu8len(wchar_t c);
// Encodes c followed by a zero byte (out needs 5 bytes); bytes written, -1
// above 0x1FFFFF or for a null out.
int wctou8(char* out, wchar_t c);
// Bytes the whole text needs; 6 for every code point above 0x1FFFFF.
size_t wcsu8slen(const wchar_t* s);
// Null out: wcsu8slen(s). Otherwise encodes while the next character fits in
// n bytes and returns the bytes written; out needs n + 1 bytes. A code point
// above 0x1FFFFF is written as "&#x00;".
size_t wcstou8s(char* out, const wchar_t* s, size_t n);

// The characters decoded before the first invalid sequence; null gives "".
std::wstring Utf8ToWide(const char* s);
// Null gives "".
std::string WideToUtf8(const wchar_t* s);

}  // namespace BaseCore
