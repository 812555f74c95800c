/*
 * Recognises SWF files by "FWS" or "CWS" and takes their size from the little-endian 32-bit field
 * at offset 4. CheckFileFormat uses that field to rate a buffer, and Step uses it to end the file
 * in a single call.
 */
#include "FileParser/CDRFileParserSwf.h"

#include "ByteSpan.h"
#include "FileParser/SizeFieldConfidence.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

constexpr size_t kHeaderBytes = 8;
constexpr int kConfidence = 3;

bool IsSwf(const uint8_t* bytes, size_t length)
{
    // The eight-byte minimum covers the three signature bytes and the length field at 4 to 7 that
    // both callers read.
    return length >= kHeaderBytes && (bytes[0] == 'F' || bytes[0] == 'C') && bytes[1] == 'W' && bytes[2] == 'S';
}

}  // namespace

CDRFileParserSwf::CDRFileParserSwf(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserSwf::~CDRFileParserSwf()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserSwf::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512 || !IsSwf(data, static_cast<size_t>(len))) return PARSER_CONFIDENCE_NONE;
    return SizeFieldConfidence(size, ReadLe32(ByteSpan(data, kHeaderBytes), 4), kConfidence);
}

int CDRFileParserSwf::Step(const uint8_t* bytes, size_t remaining, int)
{
    if (!IsSwf(bytes, remaining)) return PARSER_STAT_END;
    // Bytes 00 10 00 00 at offset 4 give 4096. No further data is needed, so Step reports
    // completion at once.
    m_fileSize = ReadLe32(ByteSpan(bytes, kHeaderBytes), 4);
    return PARSER_STAT_COMPLETE;
}

extern "C" IDRFileParser* CreateFileParserSwf(void* para) { return CreateContentFileParser<CDRFileParserSwf>(para); }

}  // namespace NORV
