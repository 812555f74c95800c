// The form encoding of request fields: blank as "+", "%XX" for other bytes.
#pragma once

#include <string>

namespace xlo {

// Letters, digits and "-_.!~*'()" stay; a blank becomes "+"; every other
// byte "%" and two upper-case hexadecimal digits. "" for null or length <= 0.
std::string UrlEncode(const void* data, long length);
// "%" and two hexadecimal digits become their byte; everything else, "+" and
// a "%" without two digits after it within the text included, is copied.
std::string UrlDecode(const char* text, long length);

}  // namespace xlo
