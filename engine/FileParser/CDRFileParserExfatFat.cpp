/*
 * Registers a node at each sector tagged as an exFAT allocation table. It does this without
 * reading the table. Its rating is a fixed 2 for any buffer of at least 512 bytes, and parsing
 * completes on the first sector. Its node opens a volume group only when it has no neighbour
 * before it.
 */
#include "FileParser/CDRFileParserExfatFat.h"

#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

constexpr unsigned long long kNodeDistance = 512;

}  // namespace

CDRFileParserExfatFat::CDRFileParserExfatFat(unsigned long long startOffset, unsigned long long typeId, void* context,
                                             GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    // Adds this object's size to the shared memory tally; the destructor takes the same amount
    // off.
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserExfatFat::~CDRFileParserExfatFat()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
}

int CDRFileParserExfatFat::GetFileSystemType() { return kFileSystemExfat; }

int CDRFileParserExfatFat::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    // Only a null buffer or one under 512 bytes is refused; the tag that chose this parser carries
    // the real test.
    return data && len >= 512 ? 2 : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserExfatFat::StartParse() { return CompleteOnFirstSector(); }

extern "C" IDRFileParser* CreateFileParserExfatFat(void* para)
{
    return CreateStructureParser<CDRFileParserExfatFat>(para);
}

}  // namespace NORV
