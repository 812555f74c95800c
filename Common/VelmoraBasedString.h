// String functions of the interface side. Every text argument is a C string in
// UTF-8; a null argument gives the empty result each function names, never an
// exception. Positions are 0-based; -1 means "not found".
#pragma once

#include <string>
#include <vector>

#include "VelmoraBasedCodec.h"

namespace VelmoraBased {

// Remove every leading / trailing / both character that occurs in chars. A null
// s or chars gives ""; an empty chars returns s unchanged.
std::string trim_left(const char* s, const char* chars);
std::string trim_right(const char* s, const char* chars);
std::string trim(const char* s, const char* chars);
// ASCII letters only.
std::string upper_case(const char* s);
std::string lower_case(const char* s);

// The non-empty parts between characters that occur in separators. Null or
// empty s, or null separators: no parts; empty separators: s alone.
std::vector<std::string> str_split(const char* s, const char* separators);
// First position >= from where sub occurs; -1 also when from + |sub| > |s|.
long str_left_pos(const char* s, unsigned from, const char* sub);
// Last position <= from (and <= the last character) where all of sub occurs.
long str_right_pos(const char* s, unsigned from, const char* sub);
std::string left_str(const char* s, unsigned n);
std::string right_str(const char* s, unsigned n);
// The n characters from pos; "" when pos + n passes the end (never cut short).
std::string sub_str(const char* s, unsigned pos, unsigned n);

// Replaces every occurrence, continuing after each inserted text. Any null
// argument or an empty s gives ""; an empty old, or one longer than s, gives s.
std::string str_replace(const char* s, const char* old, const char* with);
// "*" any run, "?" one character; ASCII case-insensitive. Null gives false.
bool str_match(const char* name, const char* pattern);

// The decimal integer at the start (blanks skipped, sign allowed); 0 if none.
long long string_to_long(const char* s);
std::string long_to_string(long long value);
// Right-aligned in at least width characters, padded with fill; hex gives lower
// case digits, a negative value in its 32-bit two's-complement form.
std::string int_to_fix_str(int value, int width, char fill, bool hex);
// printf-style, at most 4095 bytes. The format comes from code only.
std::string str_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "File: <file>, Line: <line>, <message>" and a line feed on the standard error stream.
void print_msg(const char* file, unsigned line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// As many wide characters as s has bytes: "\uXXXX" ("\U", "\x", "\X" too)
// gives one character, every other byte its signed value; the rest stays zero.
std::wstring TranslateC2SW(const char* s);
// UTF-8 of TranslateC2SW(s) up to its first zero.
std::string TranslateC2SA(const char* s);
// Percent decoding of n bytes; "+" stays "+"; a "%" without two hexadecimal
// digits after it is kept as it is.
std::string URLDecode(const void* data, int n);

// "1023 B", "1.00 KB", "1.50 MB", "2.00 GB", "1.00 TB".
std::string convert_file_size(long long bytes);

}  // namespace VelmoraBased
