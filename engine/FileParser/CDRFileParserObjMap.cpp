/*
 * Recognises an APFS object map in a raw sector. It records where the map lies, and the block of
 * its B-tree root, in the node fields of CDRStructureParser. CheckFileFormat does all the work,
 * and StartParse then ends the parse as complete at once.
 */
#include "FileParser/CDRFileParserObjMap.h"

#include "APFS/ApfsContainerTypes.h"
#include "APFS/CDRApfsNodeView.h"
#include "APFS/CDRApfsOmapView.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

constexpr unsigned long long kNodeDistance = 512;
// The node index is a block number.
constexpr uint8_t kIndexTypeBlock = 2;
// The tree type the map must name: a B-tree root stored physically.
constexpr uint32_t kPhysicalBTree = kApfsTypeBTreeRoot | CDRApfsNodeView::kStoragePhysical;

}  // namespace

CDRFileParserObjMap::CDRFileParserObjMap(unsigned long long startOffset, unsigned long long typeId, void* context,
                                         GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kIndexTypeBlock)
{
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserObjMap::~CDRFileParserObjMap() { m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed); }

int CDRFileParserObjMap::GetFileSystemType() { return kFileSystemApfs; }

int CDRFileParserObjMap::CheckFileFormat(unsigned char* data, int len, long long&, long long offset)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const CDRApfsOmapView omap = *CDRApfsOmapView::From(ByteSpan(data, static_cast<size_t>(len)));
    // Only the type and storage bits are compared, so other flag bits in the tree type do not
    // matter.
    if ((omap.TreeType() & (kApfsObjTypeMask | CDRApfsNodeView::kStorageMask)) != kPhysicalBTree) {
        return PARSER_CONFIDENCE_NONE;
    }
    // These are set only on a match, so a rejected sector leaves the node fields untouched.
    m_nNodeIndex = omap.TreeOid();
    m_nNodePosition = static_cast<unsigned long long>(offset);
    return PARSER_CONFIDENCE_CERTAIN;
}

int CDRFileParserObjMap::StartParse()
{
    EndParse(PARSER_STAT_COMPLETE);
    return m_nParserStat;
}

extern "C" IDRFileParser* CreateFileParserObjMap(void* para)
{
    return CreateStructureParser<CDRFileParserObjMap>(para);
}

}  // namespace NORV
