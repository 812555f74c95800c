// Text helpers of the rename handlers: guessing the encoding of metadata
// text, and cutting names without splitting a UTF-8 character.
#pragma once

#include <cstddef>
#include <string>

namespace NORV {

// At most maxBytes bytes of text, cut before a character that would not fit
// whole.
std::string CutUtf8(const std::string& text, size_t maxBytes);

// The bytes up to the first zero byte (at most length) as UTF-8: ASCII and
// valid UTF-8 unchanged; anything else read as ISO 8859-1, the 8-bit
// encoding of the cameras and programs that do not write UTF-8, so that the
// result is always valid UTF-8.
std::string GetStrEnCode(const unsigned char* text, int length);

// The text up to its first zero byte without any `character`.
std::string RemoveChar(const std::string& text, char character);

// output = the UTF-8 form of the first `count` wide characters of text.
void TrimWStr2Utf8(const std::wstring& text, std::string& output, int count);

}  // namespace NORV
