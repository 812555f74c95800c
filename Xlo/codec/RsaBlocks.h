// RSA with PKCS #1 v1.5 padding over inputs of any length, block by block:
// encryption takes blocks of the key size less 11 bytes and gives one key-size
// block each; decryption takes key-size blocks.
#pragma once

#include <string>

namespace xlo {

// publicKeyPem: a SubjectPublicKeyInfo PEM text. "" when the key cannot be
// read, the input is empty or any block fails: never a partial result.
std::string RsaEncrypt(const std::string& publicKeyPem, const void* data, long length);
// privateKeyPem: a PKCS #1 (or PKCS #8) RSA private key. "" when the key
// cannot be read, the input is empty or not whole blocks, or any block fails.
std::string RsaDecrypt(const std::string& privateKeyPem, const void* data, long length);

}  // namespace xlo
