#include "FileParser/CDRFileParserArj.h"

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe16;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

constexpr uint16_t kHeaderId = 0xEA60;
constexpr uint16_t kMaxBasicHeader = 2600;
constexpr size_t kLeadBytes = 4;  // header id and basic header size
constexpr size_t kCrcBytes = 4;
constexpr uint8_t kGarbled = 0x01;
constexpr uint8_t kSecured = 0x40;
constexpr uint8_t kMainHeader = 2;
constexpr size_t kFirstHeaderBytes = 30;  // the fixed part the main header's fields need
// Extended headers of one header at most; ARJ writes none or one.
constexpr int kMaxExtendedHeaders = 64;

bool IsMainHeader(ByteSpan header)
{
    if (!header.Fits(0, kFirstHeaderBytes) || ReadLe16(header, 0) != kHeaderId) return false;
    const uint16_t basic = ReadLe16(header, 2);
    return basic >= kFirstHeaderBytes - kLeadBytes && basic <= kMaxBasicHeader && header.data[5] >= header.data[6] &&
           !(header.data[8] & kGarbled) && header.data[10] == kMainHeader;
}

unsigned long long SecuredSize(ByteSpan header) { return (header.data[8] & kSecured) ? ReadLe32(header, 20) : 0; }

// The bytes of the header at the start with its CRC and extended headers,
// 0 when it does not lie whole in the bytes; `end` says it is the
// end-of-archive header.
unsigned long long HeaderLength(ByteSpan bytes, bool& end)
{
    end = false;
    if (!bytes.Fits(0, kLeadBytes) || ReadLe16(bytes, 0) != kHeaderId) return 0;
    const uint16_t basic = ReadLe16(bytes, 2);
    if (basic == 0) {
        end = true;
        return kLeadBytes;
    }
    if (basic > kMaxBasicHeader) return 0;
    size_t at = kLeadBytes + basic + kCrcBytes;
    for (int k = 0; k < kMaxExtendedHeaders; ++k) {
        if (!bytes.Fits(at, 2)) return 0;
        const uint16_t extended = ReadLe16(bytes, at);
        at += 2;
        if (extended == 0) return at;
        at += extended + kCrcBytes;
    }
    return 0;
}

}  // namespace

CDRFileParserArj::CDRFileParserArj(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserArj::~CDRFileParserArj()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserArj::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const ByteSpan header(data, static_cast<size_t>(len));
    if (!IsMainHeader(header)) return PARSER_CONFIDENCE_NONE;
    const unsigned long long candidate = SecuredSize(header);
    if (size <= 0 || static_cast<unsigned long long>(size) == candidate) return PARSER_CONFIDENCE_CERTAIN;
    size = static_cast<long long>(candidate);
    return PARSER_CONFIDENCE_LOWEST;
}

int CDRFileParserArj::Step(const uint8_t* bytes, size_t remaining, int)
{
    const ByteSpan header(bytes, remaining);
    if (m_fileSize == 0) {
        if (!IsMainHeader(header)) return PARSER_STAT_END;
        const unsigned long long secured = SecuredSize(header);
        if (secured != 0) {
            m_fileSize = secured;
            return PARSER_STAT_COMPLETE;
        }
    }
    bool end = false;
    const unsigned long long length = HeaderLength(header, end);
    if (length == 0 || (!end && !header.Fits(16, 4))) return PARSER_STAT_END;
    m_fileSize += length;
    if (end) return PARSER_STAT_COMPLETE;
    // A file's header is followed by its compressed data; the main header by none.
    const unsigned long long data = header.data[10] == kMainHeader ? 0 : ReadLe32(header, 16);
    m_fileSize += data;
    m_nCurLength = length + data;
    return kGoOn;
}

extern "C" IDRFileParser* CreateFileParserArj(void* para) { return CreateContentFileParser<CDRFileParserArj>(para); }

}  // namespace NORV
