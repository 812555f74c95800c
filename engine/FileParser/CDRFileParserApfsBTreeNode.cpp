#include "FileParser/CDRFileParserApfsBTreeNode.h"

#include <algorithm>
#include <cstring>

#include "APFS/CDRApfsBTreeNode.h"
#include "APFS/IDRApfsContainer.h"
#include "Device/IDRDevice.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

constexpr unsigned long long kNodeDistance = 512;
constexpr int kDefaultBlockBytes = 4096;
// Value offsets are 16-bit: no node needs more than this to hold its last value.
constexpr uint64_t kMaxNodeBytes = 0x20000;

}  // namespace

CDRFileParserApfsBTreeNode::CDRFileParserApfsBTreeNode(unsigned long long startOffset, unsigned long long typeId,
                                                       void* context, GetShareBufferFunc getShareBuffer,
                                                       NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserApfsBTreeNode::~CDRFileParserApfsBTreeNode()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
}

int CDRFileParserApfsBTreeNode::GetFileSystemType() { return kFileSystemApfs; }

int CDRFileParserApfsBTreeNode::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    // Where the node was found is no proof of its block: the object id is not compared.
    m_kind = CDRApfsBTreeNode::GetNodeTypeRaw(ByteSpan(data, static_cast<size_t>(len)), -1);
    return m_kind < 0 ? PARSER_CONFIDENCE_NONE : PARSER_CONFIDENCE_CERTAIN;
}

int CDRFileParserApfsBTreeNode::BlockSizeAt(IDRShareMemory& window) const
{
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(window.GetDevice());
    CDRRefPtr<IDRApfsContainer> container = CDRRefPtr<IDRApfsContainer>::Adopt(
        GetApfsContainerHolding(dynamic_cast<IDRDevice*>(held.Get()), m_nNodePosition));
    return container ? container->GetBlockSize() : kDefaultBlockBytes;
}

int CDRFileParserApfsBTreeNode::StartParse()
{
    IDRShareMemory* window = OpenParse(PARSER_STAT_END);
    if (!window) return m_nParserStat;
    const int blockSize = BlockSizeAt(*window);
    const int sectorSize = WindowSectorSize(*window);
    if (sectorSize == 0 || blockSize <= 0) {
        EndParse(PARSER_STAT_END);
        return m_nParserStat;
    }
    TakeWindowOffset(true);
    tagWindowBytes bytes;
    if (!WindowBytesAt(*window, m_nCurOffset, bytes) || bytes.remaining < static_cast<unsigned>(sectorSize)) {
        EndParse(PARSER_STAT_NEED_DATA);
        return m_nParserStat;
    }
    m_bReadPlanned = false;
    const unsigned char* at = bytes.buffer + bytes.position;
    const eNodeStart start = m_assembly.empty() ? StartNode(at, bytes.remaining, blockSize) : eNodeStart::Sized;
    if (start != eNodeStart::Sized) {
        // A node that waits is read again from its start with the next bytes.
        EndParse(start == eNodeStart::Waiting ? PARSER_STAT_NEED_DATA : PARSER_STAT_END);
        return m_nParserStat;
    }
    const size_t copied =
        static_cast<size_t>(std::min<unsigned long long>(m_assembly.size() - m_gathered, bytes.remaining));
    std::memcpy(m_assembly.data() + m_gathered, at, copied);
    m_gathered += copied;
    m_nCurOffset += copied;
    if (m_gathered < m_assembly.size()) {
        // The node goes on in the next window.
        EndParse(PARSER_STAT_NEED_DATA);
        return m_nParserStat;
    }
    EndParse(FinishNode(blockSize) ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
    return m_nParserStat;
}

CDRFileParserApfsBTreeNode::eNodeStart CDRFileParserApfsBTreeNode::StartNode(const unsigned char* bytes,
                                                                             unsigned long long available,
                                                                             int blockSize)
{
    const ByteSpan head(bytes, static_cast<size_t>(available));
    // A node that begins near a window's end may have its table of contents
    // in the next window: it is sized once the bytes that hold the table come.
    const uint64_t sizing = CDRApfsBTreeNode::GetSizingBytes(head, kMaxNodeBytes);
    if (sizing == 0) return eNodeStart::NoNode;
    m_waitedTableBytes = sizing > available ? sizing : 0;
    if (m_waitedTableBytes != 0) return eNodeStart::Waiting;
    // The rest of a node larger than the window comes with the next window.
    const int minimal = CDRApfsBTreeNode::GetMinNodeBufferSize(head, kMaxNodeBytes);
    if (minimal <= 0) return eNodeStart::NoNode;
    const size_t block = static_cast<size_t>(blockSize);
    const size_t nodeSize = (static_cast<size_t>(minimal) + block - 1) / block * block;
    m_assembly.assign(nodeSize, 0);
    m_gathered = 0;
    return eNodeStart::Sized;
}

unsigned long long CDRFileParserApfsBTreeNode::GetReadUnit(int bytesPerSector) const
{
    const unsigned long long unit = ReadUnitOf(bytesPerSector);
    if (unit == 0) return 0;
    // Whole sectors: the table is at most kMaxNodeBytes, so this cannot wrap.
    const unsigned long long sector = static_cast<unsigned long long>(bytesPerSector);
    return std::max(unit, (m_waitedTableBytes + sector - 1) / sector * sector);
}

bool CDRFileParserApfsBTreeNode::FinishNode(int blockSize)
{
    // Any minimal size the whole node can hold confirms it, as the B-tree reader reads nodes.
    const int nodeSize = static_cast<int>(m_assembly.size());
    if (CDRApfsBTreeNode::GetMinNodeBufferSize(ByteSpan(m_assembly.data(), m_assembly.size())) <= 0) return false;
    m_node = CDRRefPtr<IDRApfsBTreeNode>::Adopt(
        CreateApfsBTreeNode(m_kind, m_assembly.data(), blockSize, m_nNodePosition, nodeSize));
    if (!m_node) return false;
    m_node->ParseAndClearBuffer();
    m_nNodeIndex = static_cast<unsigned long long>(m_node->GetNodeIndex());
    m_nParentIndex = static_cast<unsigned long long>(m_node->GetNodeParentIndex());
    return true;
}

void CDRFileParserApfsBTreeNode::GetCustomInfo(void* out, int size)
{
    if (!out || size < static_cast<int>(sizeof(void*))) return;
    IDRApfsBTreeNode* node = CDRRefPtr<IDRApfsBTreeNode>(m_node).Detach();
    std::memcpy(out, &node, sizeof(node));
}

int CDRFileParserApfsBTreeNode::ClearBuffer()
{
    std::vector<uint8_t>().swap(m_assembly);
    return 0;
}

extern "C" IDRFileParser* CreateFileParserApfsBTreeNode(void* para)
{
    return CreateStructureParser<CDRFileParserApfsBTreeNode>(para);
}

}  // namespace NORV
