// Hexadecimal AES-256-CBC text of the services client's settings file. Key
// and initialisation vector come from the key text: its MD5 digest as 32
// lower-case hexadecimal characters is the key, their first 16 the vector.
#pragma once

#include <string>

namespace VelmoraBased {

// Hex pairs (either case; an odd last digit ignored) deciphered and PKCS#7
// padding dropped when it is well formed. Empty for a null text or key, a
// length below 1 or a byte count that is not a positive multiple of 16.
// keyLength <= 0 takes the whole zero-terminated key text.
std::string velmora_decode(const void* text, int length, const char* keyText, int keyLength);
// The inverse: PKCS#7 padded, enciphered, lower-case hex. Empty for empty
// data or a null key.
std::string velmora_encode(const void* data, int length, const char* keyText, int keyLength);

}  // namespace VelmoraBased
