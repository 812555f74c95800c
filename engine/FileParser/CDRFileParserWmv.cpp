#include "FileParser/CDRFileParserWmv.h"

#include <cstring>

#include "ByteSpan.h"
#include "FileParser/SizeFieldConfidence.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe32;
using ondisk::ReadLe64;

std::atomic<long long> g_DocNode{0};

constexpr uint8_t kHeaderObject[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kFilePropertiesObject[] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr size_t kGuidBytes = 16;
constexpr size_t kHeaderObjectBytes = 30;
constexpr size_t kObjectHeaderBytes = 24;
constexpr size_t kLastObjectOffset = 976;
constexpr size_t kFileSizeOffset = 40;

bool IsAsf(ByteSpan bytes)
{
    return bytes.Fits(0, kHeaderObjectBytes) && std::memcmp(bytes.data, kHeaderObject, kGuidBytes) == 0;
}

// The File Size of the File Properties Object among the first header
// objects that lie whole in the bytes; false when none is found.
bool FindFileSize(ByteSpan bytes, unsigned long long& fileSize)
{
    const uint32_t objects = ReadLe32(bytes, 24);
    size_t at = kHeaderObjectBytes;
    for (uint32_t i = 0; i < objects && at <= kLastObjectOffset; ++i) {
        if (!bytes.Fits(at, kObjectHeaderBytes)) return false;
        const unsigned long long size = ReadLe64(bytes, at + 16);
        if (size < kObjectHeaderBytes || size > bytes.size - at) return false;
        if (std::memcmp(bytes.data + at, kFilePropertiesObject, kGuidBytes) == 0 && size >= kFileSizeOffset + 8) {
            fileSize = ReadLe64(bytes, at + kFileSizeOffset);
            return true;
        }
        at += static_cast<size_t>(size);
    }
    return false;
}

}  // namespace

CDRFileParserWmv::CDRFileParserWmv(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserWmv::~CDRFileParserWmv()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserWmv::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    // A header in a window's last sector is rated too: its walk then finds
    // no File Properties Object among the offered bytes.
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const ByteSpan bytes(data, static_cast<size_t>(len));
    if (!IsAsf(bytes)) return PARSER_CONFIDENCE_NONE;
    unsigned long long fileSize = 0;
    if (!FindFileSize(bytes, fileSize)) return PARSER_CONFIDENCE_CERTAIN;
    return SizeFieldConfidence(size, fileSize, PARSER_CONFIDENCE_CERTAIN);
}

int CDRFileParserWmv::Step(const uint8_t* bytes, size_t remaining, int)
{
    const ByteSpan header(bytes, remaining);
    unsigned long long fileSize = 0;
    // A File Size of 0 is a file still being written: its end is unknown.
    if (!IsAsf(header) || !FindFileSize(header, fileSize) || fileSize == 0) return PARSER_STAT_END;
    m_fileSize = fileSize;
    return PARSER_STAT_COMPLETE;
}

extern "C" IDRFileParser* CreateFileParserWmv(void* para) { return CreateContentFileParser<CDRFileParserWmv>(para); }

}  // namespace NORV
