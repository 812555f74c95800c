// Bytes as hexadecimal text and back.
#pragma once

#include <string>

namespace TarskBased {

// "%02X" plus the separator for every byte, the last one too. Null data
// raises 10021003 "Bad pointer".
std::string BinaryToHexString(const void* data, unsigned n, std::string separator);
// 0-9 and a-f give 0..15; anything else (upper case included) 255.
unsigned char chr2hex(char c);
// Lower-cases hex in place and decodes it into out; an odd length returns 0
// and leaves out alone. A pair holding a non-digit counts that digit as 0.
size_t hex2bin(std::string& hex, std::string& out);
// Decodes every separator-delimited part of text and appends its bytes; a part
// of odd length adds nothing. Returns the length of out.
size_t HexToBin(std::string& out, const char* text, std::string separators);

}  // namespace TarskBased
