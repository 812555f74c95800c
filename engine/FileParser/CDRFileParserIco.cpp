/*
 * Recognises Windows icons through CDRIconDirectoryView. The header is accepted only when the
 * directory check returns Ok, and the size is the view's FileBytes. Reads use the base's default
 * unit.
 */
#include "FileParser/CDRFileParserIco.h"

#include "ByteSpan.h"
#include "FileParser/CDRIconDirectoryView.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;

// Counts the live icon parsers; the constructor raises it and the destructor lowers it.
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
    // A directory the view cannot read yields a size of 0.
    return directory ? directory->FileBytes() : 0;
}

extern "C" IDRFileParser* CreateFileParserIco(void* para) { return CreateContentFileParser<CDRFileParserIco>(para); }

}  // namespace NORV
