#include "FileParser/CDRFileParserFat32Fat.h"

#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

std::atomic<long long> g_Fat32FatNode{0};

namespace {

const unsigned long long kFat32FatType = MakeFileTypeId("FAT32FAT");
// The table's first eight bytes: media entry F8 FF FF 0F, then entry 1, an
// end-of-chain mark whose top four bits are reserved: formatters write
// 0xFFFFFFFF or 0x0FFFFFFF. The tag stops before that top byte.
constexpr size_t kEntry1TopByte = 7;

}  // namespace

CDRFileParserFat32Fat::CDRFileParserFat32Fat(unsigned long long startOffset, unsigned long long typeId, void* context,
                                             GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat, ~0ull,
                         kNoIndexType),
      m_groupType(FILE_NODE_GROUP_TYPE_TABLE)
{
    m_nNodeIndex = 0;
    m_nMaxFileSize = ~0ull;
    g_Fat32FatNode.fetch_add(1, std::memory_order_relaxed);
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserFat32Fat::~CDRFileParserFat32Fat()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
    g_Fat32FatNode.fetch_sub(1, std::memory_order_relaxed);
}

int CDRFileParserFat32Fat::GetFileSystemType() { return kFileSystemFat32; }

int CDRFileParserFat32Fat::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const uint8_t top = data[kEntry1TopByte];
    return top == 0xFF || top == 0x0F ? 2 : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserFat32Fat::StartParse() { return CompleteOnFirstSector(); }

int CDRFileParserFat32Fat::GetNodeGroupType(IDRFileNode* previous)
{
    return previous ? FILE_NODE_GROUP_TYPE_SINGLE : static_cast<int>(m_groupType);
}

bool CDRFileParserFat32Fat::CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset)
{
    if (!previous) return false;
    const unsigned long long before = previous->GetNodePosition();
    if (before < bootOffset && m_nNodePosition > bootOffset) return false;
    if (previous->GetNodeType() != kFat32FatType || previous->GetNodeIndex() != 0) return false;
    // The scan offers nodes in device order; a node before its predecessor would wrap the gap.
    if (m_nNodePosition <= before) return false;
    const unsigned long long gap = m_nNodePosition - before;
    if (gap > previous->GetMaxDistance()) return false;
    m_nNodeIndex = 1;
    m_nMaxFileSize = gap;
    return true;
}

extern "C" IDRFileParser* CreateFileParserFat32Fat(void* para)
{
    return CreateStructureParser<CDRFileParserFat32Fat>(para);
}

}  // namespace NORV
