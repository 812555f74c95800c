#include "FileParser/CDRFileParserIco.h"

#include <algorithm>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe16;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

constexpr size_t kDirectoryBytes = 6;
constexpr size_t kEntryBytes = 16;
constexpr uint16_t kIconType = 1;

}  // namespace

CDRFileParserIco::CDRFileParserIco(const tagFILE_PARSER_PARA& para) : CDRHeaderSizeFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserIco::~CDRFileParserIco()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserIco::HasSignature(const uint8_t* bytes, size_t length) const
{
    const ByteSpan directory(bytes, length);
    if (!directory.Fits(0, kDirectoryBytes + kEntryBytes)) return false;
    const uint16_t count = ReadLe16(directory, 4);
    // Reserved 0, type icon, at least one entry, the directory readable; the
    // first entry's reserved byte 0 (0xFF from some writers), at most one plane.
    return ReadLe16(directory, 0) == 0 && ReadLe16(directory, 2) == kIconType && count != 0 &&
           count <= (length - kDirectoryBytes) / kEntryBytes && (bytes[kDirectoryBytes + 3] == 0 ||
                                                                 bytes[kDirectoryBytes + 3] == 0xFF) &&
           ReadLe16(directory, kDirectoryBytes + 4) <= 1;
}

unsigned long long CDRFileParserIco::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    const ByteSpan directory(bytes, length);
    const uint16_t count = ReadLe16(directory, 4);
    const unsigned long long directoryEnd = kDirectoryBytes + static_cast<unsigned long long>(count) * kEntryBytes;
    unsigned long long end = directoryEnd;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = kDirectoryBytes + static_cast<size_t>(i) * kEntryBytes;
        const unsigned long long size = ReadLe32(directory, entry + 8);
        const unsigned long long offset = ReadLe32(directory, entry + 12);
        // An image inside the directory or a huge one: no icon a tool writes.
        if (size == 0 || size > kMaxImageBytes || offset < directoryEnd) return 0;
        end = std::max(end, offset + size);
    }
    return end;
}

extern "C" IDRFileParser* CreateFileParserIco(void* para)
{
    return CreateContentFileParser<CDRFileParserIco>(para);
}

}  // namespace NORV
