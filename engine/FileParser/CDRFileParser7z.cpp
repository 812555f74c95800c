/*
 * Recognises 7z archives by their signature and sizes them from the start header. The file ends
 * where the next header ends: the 32-byte signature header, plus the next-header offset, plus the
 * next-header size.
 */
#include "FileParser/CDRFileParser7z.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;
using ondisk::ReadLe32;
using ondisk::ReadLe64;

// The end of the next header; 0 (no size) when it passes 2^64.
unsigned long long SumOrZero(unsigned long long a, unsigned long long b, unsigned long long c)
{
    unsigned long long sum = 0;
    // Example: offset 1000 and size 200 give 32 + 1000 + 200 = 1232, and a sum past 2^64 gives 0.
    if (__builtin_add_overflow(a, b, &sum) || __builtin_add_overflow(sum, c, &sum)) return 0;
    return sum;
}

}  // namespace

CDRFileParser7z::CDRFileParser7z(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    // Adds this object's size to the shared tally, and the destructor takes the same amount back.
    m_staticMemorySize.fetch_add(sizeof(*this));
}

CDRFileParser7z::~CDRFileParser7z() { m_staticMemorySize.fetch_sub(sizeof(*this)); }

bool CDRFileParser7z::HasSignature(const uint8_t* bytes, size_t length) const
{
    return length >= 32 && std::memcmp(bytes, "7z\xBC\xAF\x27\x1C", 6) == 0;
}

unsigned long long CDRFileParser7z::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    const ByteSpan header(bytes, length);
    return SumOrZero(kSignatureHeaderBytes, ReadLe64(header, 12), ReadLe64(header, 20));
}

extern "C" IDRFileParser* CreateFileParser7z(void* para) { return CreateContentFileParser<CDRFileParser7z>(para); }

}  // namespace NORV
