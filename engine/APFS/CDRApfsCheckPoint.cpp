/*
 * Holds one checkpoint of a container: the descriptor-area layout read from the container
 * superblock at construction, copies of the checkpoint-map blocks, and an optional tree that gives
 * block addresses when the area is not contiguous. Init reads the layout and the map blocks once.
 * Lookups then use the copied map buffers first and fall back on the tree. The container reference
 * can be held, borrowed or forgotten as ownership between the two changes. Superblock copies are
 * read fresh from the descriptor area and offered only when their checksum matches.
 */
#include "APFS/CDRApfsCheckPoint.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "APFS/ApfsChecksum.h"
#include "APFS/CDRApfsCheckpointMapView.h"
#include "ApfsSuperblockView.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// Descriptor areas hold a few hundred blocks even in the largest containers;
// a count beyond this is damage and must not size the address array.
constexpr uint64_t kMaxDescBlocks = uint64_t{1} << 20;

}  // namespace

CDRApfsCheckPoint::CDRApfsCheckPoint(IDRApfsContainer* container)
{
    // The container must be held before Init runs, because Init reads the superblock and the map
    // blocks through it.
    m_container.Hold(container);
    Init();
}

void* CDRApfsCheckPoint::GetInterface(const char* name)
{
    IDRApfsCheckPoint* checkPoint = this;
    return FindInterface(name, static_cast<CDRReference*>(this), checkPoint,
                         {{kIDRApfsCheckPointInterface, checkPoint}});
}

void CDRApfsCheckPoint::SetApfsContainer(IDRApfsContainer* container)
{
    // A null container, or the one already held, leaves the reference as it is.
    if (!container || container == m_container.Get()) return;
    m_container.Hold(container);
}

void CDRApfsCheckPoint::OwnedWith(IDRApfsContainer* container)
{
    // Borrow and Forget act only when the container named is the one held, so a call about another
    // container changes nothing.
    if (container && container == m_container.Get()) m_container.Borrow();
}

void CDRApfsCheckPoint::ForgetOwner(IDRApfsContainer* container)
{
    if (container && container == m_container.Get()) m_container.Forget();
}

// The tree is handed out by detaching a temporary copy of m_tree, leaving m_tree itself in place.
// The result is null when no tree is set.
IDRApfsBTree* CDRApfsCheckPoint::GetCheckPointTree() { return CDRRefPtr<IDRApfsBTree>(m_tree).Detach(); }

void CDRApfsCheckPoint::SetCheckPointTree(IDRApfsBTree* tree)
{
    if (!tree || tree == m_tree.Get()) return;
    m_tree = CDRRefPtr<IDRApfsBTree>::Share(tree);
}

int CDRApfsCheckPoint::BlockBytes() const
{
    const int blockBytes = m_container.Get() ? m_container.Get()->GetBlockSize() : 0;
    // A missing container or an invalid block size gives 0, and every caller treats 0 as failure.
    return CApfsSuperblockView::IsBlockBytes(blockBytes) ? blockBytes : 0;
}

uint8_t* CDRApfsCheckPoint::GetCheckPointMapBuffer(int i)
{
    if (!IsMapIndex(i) || static_cast<size_t>(i) >= m_mapBuffers.size()) return nullptr;
    std::vector<uint8_t>& buffer = m_mapBuffers[static_cast<size_t>(i)];
    return buffer.empty() ? nullptr : buffer.data();
}

int64_t CDRApfsCheckPoint::GetCheckPointMapBlock(int i)
{
    if (!IsMapIndex(i) || m_descBlockCount == 0) return -1;
    // Map block i is counted from the checkpoint's start index and wraps around the descriptor
    // area. With 8 blocks, a start index of 6 and i of 3 give j = 1.
    const uint64_t j = (static_cast<uint64_t>(m_descIndex) + static_cast<uint64_t>(i)) % m_descBlockCount;
    if (m_notContiguous) return GetCheckPointMapBlockFromTree(static_cast<int>(j));
    return static_cast<int64_t>(m_descBase + j);
}

int64_t CDRApfsCheckPoint::GetCheckPointMapBlockFromTree(int i)
{
    if (!m_notContiguous || i < 0 || static_cast<uint64_t>(i) >= m_descBlockCount) return -1;
    // A position filled in m_mapBlocks wins, and -1 marks one not yet known, which the tree
    // resolves instead.
    if (static_cast<size_t>(i) < m_mapBlocks.size() && m_mapBlocks[static_cast<size_t>(i)] != -1)
        return m_mapBlocks[static_cast<size_t>(i)];
    return m_tree ? m_tree->GetBlockAddr(i) : -1;
}

void CDRApfsCheckPoint::SetCheckPointMapBuffer(uint8_t* block, int i)
{
    const int blockBytes = BlockBytes();
    if (!block || !IsMapIndex(i) || blockBytes <= 0) return;
    // When the buffer list does not match the map-block count it is rebuilt empty, so copies held
    // before are dropped.
    if (m_mapBuffers.size() != m_mapBlockCount) m_mapBuffers.assign(static_cast<size_t>(m_mapBlockCount), {});
    m_mapBuffers[static_cast<size_t>(i)].assign(block, block + blockBytes);
}

bool CDRApfsCheckPoint::GetSpaceManBlockAddrAndFsId(int64_t i, int64_t oid, int64_t& address, int64_t& fsOid)
{
    if (!IsMapIndex(i)) return false;
    const uint8_t* buffer = GetCheckPointMapBuffer(static_cast<int>(i));
    if (buffer) {
        const std::optional<CDRApfsCheckpointMapView> map =
            CDRApfsCheckpointMapView::From(ByteSpan(buffer, static_cast<size_t>(BlockBytes())));
        // A map claiming no mappings, or more than its block holds, is treated as unreadable.
        if (!map || map->Count() == 0 || map->Count() > map->Capacity()) return false;
        for (uint32_t n = 0; n < map->Count(); ++n) {
            const apfs_checkpoint_mapping mapping = map->Mapping(n);
            if (static_cast<int64_t>(mapping.cpm_oid) != oid) continue;
            address = static_cast<int64_t>(mapping.cpm_paddr);
            fsOid = static_cast<int64_t>(mapping.cpm_fs_oid);
            return true;
        }
        return false;
    }
    // With no copy of block i, the tree answers for the oid. The fs oid then comes from the tree
    // rather than from a mapping.
    if (!m_tree) return false;
    const int64_t found = m_tree->GetBlockAddr(oid);
    if (found == -1) return false;
    address = found;
    fsOid = m_tree->GetFileSystemObjId();
    return true;
}

bool CDRApfsCheckPoint::GetNxSuperBlockCP(int i, apfs_nx_superblock* out)
{
    IDRApfsContainer* container = m_container.Get();
    if (m_descBlockCount == 0 || i < 0 || static_cast<uint64_t>(i) >= m_descBlockCount || !out || !container)
        return false;
    // Here i is a position in the descriptor area itself, not offset by the checkpoint's start
    // index as map blocks are.
    const int64_t address = m_notContiguous ? GetCheckPointMapBlockFromTree(i) : static_cast<int64_t>(m_descBase) + i;
    if (address == -1) return false;
    std::vector<uint8_t> block(static_cast<size_t>(BlockBytes()), 0);
    // BlockBytes gives 0 for an unknown or invalid block size, which leaves nothing to read into.
    if (block.empty()) return false;
    const int got = container->ReadBlock(address, block.data(), static_cast<int>(block.size()));
    if (got != static_cast<int>(block.size())) return false;
    const ByteSpan bytes(block);
    // A copy torn in the middle of its write must not be offered.
    if (!CApfsSuperblockView::From(bytes) || ApfsFletcher64(bytes) != ReadLe64(bytes, 0)) return false;
    std::memcpy(out->bytes, block.data(), sizeof(out->bytes));
    return true;
}

void CDRApfsCheckPoint::ClearBuffer()
{
    std::vector<int64_t>().swap(m_mapBlocks);
    std::vector<std::vector<uint8_t>>().swap(m_mapBuffers);
}

void CDRApfsCheckPoint::Init()
{
    IDRApfsContainer* container = m_container.Get();
    if (!container) return;
    apfs_nx_superblock superblock;
    if (!container->GetNxSuperBlock(superblock)) return;
    const CApfsSuperblockView view = *CApfsSuperblockView::Fields(ByteSpan(superblock.bytes, sizeof(superblock.bytes)));
    m_notContiguous = !view.DescContiguous();
    m_descBlockCount = view.DescBlocks();
    if (m_notContiguous) m_descTreeRoot = static_cast<int64_t>(view.DescBase());
    // The map-block count is taken as one less than the descriptor length, so a length of 3 gives
    // 2 map blocks, and a length of 1 or 0 gives none.
    if (view.DescLength() > 1) m_mapBlockCount = view.DescLength() - 1;
    m_descBase = view.DescBase();
    m_dataBase = view.DataBase();
    m_dataBlockCount = view.DataBlocks();
    m_descIndex = view.DescIndex();
    m_dataIndex = view.DataIndex();
    // A checkpoint has fewer map blocks than its descriptor area has blocks.
    if (m_mapBlockCount >= m_descBlockCount || m_descBlockCount > kMaxDescBlocks) m_mapBlockCount = 0;
    if (m_mapBlockCount == 0) return;
    if (m_notContiguous) {
        m_mapBlocks.assign(static_cast<size_t>(m_descBlockCount), -1);
    } else {
        // Only the first and last map-block addresses are kept, each wrapped around the area. With
        // base 100, 8 blocks, start index 7 and 2 map blocks, they are 107 and 100.
        m_mapBlocks = {static_cast<int64_t>(m_descBase + static_cast<uint64_t>(m_descIndex) % m_descBlockCount),
                       static_cast<int64_t>(m_descBase + (static_cast<uint64_t>(m_descIndex) + m_mapBlockCount - 1) %
                                                             m_descBlockCount)};
    }
    m_mapBuffers.assign(static_cast<size_t>(m_mapBlockCount), {});
    // Each map block is read into its buffer, and a failed read leaves that buffer empty.
    for (uint64_t i = 0; i < m_mapBlockCount; ++i) ReadCheckPointMappingRealBuffer(static_cast<int>(i));
}

bool CDRApfsCheckPoint::ReadCheckPointMappingRealBuffer(int i)
{
    IDRApfsContainer* container = m_container.Get();
    if (!container || !IsMapIndex(i) || static_cast<size_t>(i) >= m_mapBuffers.size()) return false;
    const int64_t address = GetCheckPointMapBlock(i);
    const int blockBytes = BlockBytes();
    if (address == -1 || blockBytes <= 0) return false;
    std::vector<uint8_t>& buffer = m_mapBuffers[static_cast<size_t>(i)];
    buffer.assign(static_cast<size_t>(blockBytes), 0);
    // Dropping the buffer on a -1 read makes GetCheckPointMapBuffer report null for i, so lookups
    // fall back on the tree.
    if (container->ReadBlock(address, buffer.data(), blockBytes) == -1) {
        std::vector<uint8_t>().swap(buffer);
        return false;
    }
    return true;
}

extern "C" IDRApfsCheckPoint* CreateApfsCheckPoint(IDRApfsContainer* container)
{
    // Construction runs inside TarskBased::Guarded, with a null pointer given as the fallback
    // result.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRApfsCheckPoint*>(nullptr),
                               [&]() -> IDRApfsCheckPoint* { return new CDRApfsCheckPoint(container); });
}

}  // namespace NORV
