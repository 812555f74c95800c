// Base64 with the standard alphabet and "=" padding (RFC 4648).
#pragma once

#include <string>

namespace TarskBased {

class ZBase64 {
public:
    // lineBreaks puts "\r\n" after every 19th whole group of three bytes (76
    // characters), the last whole group too; the padded tail group follows it.
    static std::string Encode(const unsigned char* data, int n, bool lineBreaks);
    // Reads at most n characters. "\r" and "\n" between groups are skipped; a
    // character outside the alphabet counts as 0; an incomplete last group is
    // dropped. outLen receives the number of bytes produced.
    static std::string Decode(const char* text, int n, int& outLen);
};

}  // namespace TarskBased
