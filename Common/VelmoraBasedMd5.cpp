/*
 * Computes MD5 digests in steps that share one context. MD5Init sets the chaining state and zeroes
 * the bit count. MD5Update fills the 64-byte buffer and runs Transform on each complete block.
 * MD5Final feeds the padding and the recorded length through MD5Update, then writes the state out
 * low byte first. Calls go Init, any number of Updates, then Final, which zeroes the context, so
 * another digest needs Init again.
 */
#include "VelmoraBasedMd5.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace VelmoraBased {

namespace {

constexpr size_t kBlockBytes = 64;

// Shift amounts per round and step (RFC 1321, section 3.4).
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[i] = floor(2^32 * abs(sin(i + 1))).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// n comes from kShift and always lies between 4 and 23, so neither shift reaches 32.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

uint32_t ReadLe32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// One 64-byte block into the state.
void Transform(uint32_t state[4], const unsigned char block[kBlockBytes])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = ReadLe32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        uint32_t f = 0;
        int k = 0;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // The message word order differs per round; for i = 17, k = (85 + 1) % 16 = 6, and for
            // i = 50, k = 350 % 16 = 14.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // The four registers rotate one place per step: b takes the mixed value, while a, c and d
        // take the old d, b and c.
        uint32_t rotated = b + RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    // Adding rather than assigning chains this block onto the result of all earlier blocks.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5Init(MD5_CTX* context)
{
    if (!context) return;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->count[0] = context->count[1] = 0;
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

void MD5Update(MD5_CTX* context, const void* data, size_t n)
{
    if (!context || !data || n == 0) return;
    const unsigned char* input = static_cast<const unsigned char*>(data);
    uint64_t bits = (static_cast<uint64_t>(context->count[1]) << 32) | context->count[0];
    // used is the number of bytes already waiting in buffer, taken from the bit count before it
    // grows; 600 bits hashed gives 75 bytes, and 75 % 64 = 11.
    size_t used = static_cast<size_t>((bits >> 3) % kBlockBytes);
    // The length counts modulo 2^64 bits, as the padding records it.
    bits += static_cast<uint64_t>(n) << 3;
    context->count[0] = static_cast<uint32_t>(bits);
    context->count[1] = static_cast<uint32_t>(bits >> 32);

    size_t offset = 0;
    if (used > 0) {
        // A partial buffer is topped up first; with used = 60 and n = 10, take = 4 completes the
        // block and the remaining 6 bytes land at the start of buffer.
        size_t take = std::min(n, kBlockBytes - used);
        std::memcpy(context->buffer + used, input, take);
        offset = take;
        // Still short of a full block, so there is nothing to transform and nothing left over to
        // copy.
        if (used + take < kBlockBytes) return;
        Transform(context->state, context->buffer);
    }
    for (; n - offset >= kBlockBytes; offset += kBlockBytes) Transform(context->state, input + offset);
    std::memcpy(context->buffer, input + offset, n - offset);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context)
{
    if (!digest || !context) return;
    unsigned char length[8];
    // The length is captured before padding because the padding's own MD5Update calls advance the
    // count.
    WriteLe32(length, context->count[0]);
    WriteLe32(length + 4, context->count[1]);
    // Pad to 56 bytes modulo 64, then the bit length.
    static const unsigned char kPadding[kBlockBytes] = {0x80};
    size_t used = (context->count[0] >> 3) % kBlockBytes;
    // Brings the total to 56 bytes past a block boundary, which leaves room for the 8-byte length:
    // used = 55 needs 1 byte (just 0x80), used = 56 needs 64 and used = 60 needs 60.
    size_t padding = used < 56 ? 56 - used : 120 - used;
    MD5Update(context, kPadding, padding);
    // The length completes the last block, so state now holds the digest.
    MD5Update(context, length, sizeof(length));
    for (int i = 0; i < 4; ++i) WriteLe32(digest + 4 * i, context->state[i]);
    std::memset(context, 0, sizeof(*context));
}

std::string velmora_data_md5(const void* data, unsigned long n, bool upperCase)
{
    if (!data || n == 0) return std::string();
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, data, n);
    unsigned char digest[16];
    MD5Final(digest, &context);
    char text[33] = {};
    // Each snprintf writes two digits and a terminator that the next pair overwrites; the last
    // terminator lands in text[32].
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, upperCase ? "%02X" : "%02x", digest[i]);
    return text;
}

}  // namespace VelmoraBased
