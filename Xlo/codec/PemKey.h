// Turns a one-line Base64 key text, as settings keep keys, into PEM text.
#pragma once

#include <string>

namespace xlo {

enum class ePemKeyKind { Public, Private };

// Lines of 64 characters between the marker lines of a SubjectPublicKeyInfo
// public key or a PKCS #1 RSA private key; line breaks already in the text
// are dropped first, so a wrapped text comes out the same.
std::string PemWrap(const std::string& keyText, ePemKeyKind kind);

}  // namespace xlo
