// The one-line Base64 text of a PEM key, as the key setters take it.
#pragma once

#include <string>

inline std::string KeyLine(const std::string& pem)
{
    std::string line;
    size_t at = pem.find('\n');  // past the marker line
    while (at != std::string::npos && at + 1 < pem.size()) {
        const size_t end = pem.find('\n', at + 1);
        const std::string part = pem.substr(at + 1, end - at - 1);
        if (part.rfind("-----", 0) == 0) break;
        line += part;
        at = end;
    }
    return line;
}
