#include "FileParser/CDRFileParserIco.h"

#include <algorithm>

#include "ByteSpan.h"
#include "FileParser/CDRIconDirectoryView.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;

std::atomic<long long> g_DocNode{0};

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
    return CDRIconDirectoryView::Check(ByteSpan(bytes, length)) == eIconDirectoryCheck::Ok;
}

unsigned long long CDRFileParserIco::HeaderFileSize(const uint8_t* bytes, size_t length) const
{
    const std::optional<CDRIconDirectoryView> directory = CDRIconDirectoryView::From(ByteSpan(bytes, length));
    if (!directory) return 0;
    unsigned long long end = directory->DirectoryBytes();
    for (uint16_t i = 0; i < directory->Count(); ++i) {
        const unsigned long long size = directory->ImageBytes(i);
        const unsigned long long offset = directory->ImageOffset(i);
        // An image inside the directory or a huge one: no icon a tool writes.
        if (size == 0 || size > kMaxImageBytes || offset < directory->DirectoryBytes()) return 0;
        end = std::max(end, offset + size);
    }
    return end;
}

extern "C" IDRFileParser* CreateFileParserIco(void* para)
{
    return CreateContentFileParser<CDRFileParserIco>(para);
}

}  // namespace NORV
