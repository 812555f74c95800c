// MD5 message digest as RFC 1321 describes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace VelmoraBased {

struct MD5_CTX {
    uint32_t state[4];
    uint32_t count[2];  // bits hashed so far, low word first
    unsigned char buffer[64];
};

void MD5Init(MD5_CTX* context);
// Any length: the bit count is carried across both words.
void MD5Update(MD5_CTX* context, const void* data, size_t n);
void MD5Final(unsigned char digest[16], MD5_CTX* context);

// 32 hexadecimal digits of the digest of n bytes; "" for null data or n == 0.
std::string velmora_data_md5(const void* data, unsigned long n, bool upperCase);

}  // namespace VelmoraBased
