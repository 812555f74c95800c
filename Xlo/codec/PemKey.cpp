/*
 * Wraps a Base64 key text in PEM marker lines: line breaks are stripped first, then the body is
 * cut into 64-character lines.
 */
#include "PemKey.h"

namespace xlo {

namespace {

constexpr size_t kLineChars = 64;

}  // namespace

std::string PemWrap(const std::string& keyText, ePemKeyKind kind)
{
    std::string body;
    body.reserve(keyText.size());
    for (char c : keyText) {
        if (c != '\r' && c != '\n') body += c;
    }
    const char* label = kind == ePemKeyKind::Public ? "PUBLIC KEY" : "RSA PRIVATE KEY";
    std::string pem = std::string("-----BEGIN ") + label + "-----\n";
    for (size_t start = 0; start < body.size(); start += kLineChars) {
        // append takes at most kLineChars, fewer for the last line. For example, a 150-character
        // body gives lines of 64, 64 and 22.
        pem.append(body, start, kLineChars);
        pem += '\n';
    }
    pem += std::string("-----END ") + label + "-----\n";
    return pem;
}

}  // namespace xlo
