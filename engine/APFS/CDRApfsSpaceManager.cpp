/*
 * Implements the APFS space manager interface over a container and a checkpoint reader. The space
 * manager object is kept as a block-rounded copy in m_copy, either handed in through
 * SetSpaceManPhy or read lazily by EnsureCopy. GetBitMap uses CopyChunkBits to find each chunk's
 * info block and then its bitmap block, and joins consecutive chunks' bitmap bytes. IsBlockFree
 * caches one block of those bytes and tests single bits. The container link holds a reference
 * until OwnedBy turns it into a borrow, which is also passed to the checkpoint reader.
 */
#include "APFS/CDRApfsSpaceManager.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "APFS/CDRApfsCheckPoint.h"
#include "APFS/CDRApfsChunkInfoView.h"
#include "APFS/CDRApfsSpacemanView.h"
#include "ApfsSuperblockView.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// A chunk's bitmap is one block: 8 bits a byte, one bit a block.
constexpr uint64_t kBlocksPerBitmapByte = 8;

}  // namespace

CDRApfsSpaceManager::~CDRApfsSpaceManager()
{
    // Only an owned manager gave the container to the reader through OwnedWith, so only then is
    // the reader told to forget it.
    if (CDRApfsCheckPoint* checkPoint = dynamic_cast<CDRApfsCheckPoint*>(m_checkPoint.Get()))
        if (m_owned) checkPoint->ForgetOwner(m_container.Get());
}

void* CDRApfsSpaceManager::GetInterface(const char* name)
{
    IDRApfsSpaceManager* spaceManager = this;
    return FindInterface(name, static_cast<CDRReference*>(this), spaceManager,
                         {{kIDRApfsSpaceManagerInterface, spaceManager}});
}

void CDRApfsSpaceManager::SetApfsContainer(IDRApfsContainer* container)
{
    // Null or the current container is ignored. A new container is held with a reference, and the
    // manager stops counting as owned.
    if (!container || container == m_container.Get()) return;
    m_container.Hold(container);
    m_owned = false;
}

void CDRApfsSpaceManager::OwnedBy(IDRApfsContainer* container)
{
    if (!container || container != m_container.Get()) return;
    // Only the container already linked can become the owner. Dropping the reference breaks the
    // cycle of each holding the other, and the checkpoint reader then gets the same container.
    m_container.Borrow();
    m_owned = true;
    if (CDRApfsCheckPoint* checkPoint = dynamic_cast<CDRApfsCheckPoint*>(m_checkPoint.Get()))
        checkPoint->OwnedWith(container);
}

void CDRApfsSpaceManager::ForgetOwner(IDRApfsContainer* container)
{
    if (!container || container != m_container.Get()) return;
    if (CDRApfsCheckPoint* checkPoint = dynamic_cast<CDRApfsCheckPoint*>(m_checkPoint.Get()))
        checkPoint->ForgetOwner(container);
    m_container.Forget();
    m_owned = false;
}

bool CDRApfsSpaceManager::GetSpaceManPhy(apfs_spaceman_phys& out)
{
    if (m_copy.size() < sizeof(out.bytes)) return false;
    std::memcpy(out.bytes, m_copy.data(), sizeof(out.bytes));
    return true;
}

void CDRApfsSpaceManager::SetSpaceManPhy(apfs_spaceman_phys* object)
{
    // The first copy wins: later calls are ignored until FreeSpaceManPhy empties the buffer. A
    // container with a usable block size is needed to size it.
    if (!object || !m_copy.empty()) return;
    if (CreateSpaceManPhy() < kApfsSpacemanBytes) return;
    std::memcpy(m_copy.data(), object->bytes, sizeof(object->bytes));
}

void CDRApfsSpaceManager::SetApfsCheckPoint(IDRApfsCheckPoint* checkPoint)
{
    if (!checkPoint || checkPoint == m_checkPoint.Get()) return;
    m_checkPoint = CDRRefPtr<IDRApfsCheckPoint>::Share(checkPoint);
    if (!m_owned) return;
    // A reader set after ownership gets the container at once, as OwnedBy would have given it.
    if (CDRApfsCheckPoint* reader = dynamic_cast<CDRApfsCheckPoint*>(checkPoint)) reader->OwnedWith(m_container.Get());
}

IDRApfsCheckPoint* CDRApfsSpaceManager::GetApfsCheckPoint()
{
    // Gives the caller a reference of its own, or null when no reader is set.
    return CDRRefPtr<IDRApfsCheckPoint>(m_checkPoint).Detach();
}

int CDRApfsSpaceManager::CreateSpaceManPhy()
{
    IDRApfsContainer* container = m_container.Get();
    if (!container) return -1;
    const int blockBytes = container->GetBlockSize();
    if (!CApfsSuperblockView::IsBlockBytes(blockBytes)) return -1;
    // Rounds the structure size up to whole blocks. With 4096-byte blocks, any size up to 4096
    // takes one block and 4097 takes two. assign replaces any earlier copy with zeros.
    const int blocks = (kApfsSpacemanBytes + blockBytes - 1) / blockBytes;
    m_copy.assign(static_cast<size_t>(blocks) * static_cast<size_t>(blockBytes), 0);
    return static_cast<int>(m_copy.size());
}

bool CDRApfsSpaceManager::EnsureCopy()
{
    if (!m_copy.empty()) return true;
    IDRApfsContainer* container = m_container.Get();
    if (!m_checkPoint || !container) return false;
    apfs_nx_superblock superblock;
    if (!container->GetNxSuperBlock(superblock)) return false;
    const uint64_t oid =
        CApfsSuperblockView::Fields(ByteSpan(superblock.bytes, sizeof(superblock.bytes)))->SpacemanOid();
    // Each checkpoint map buffer index is tried until the reader finds the space manager's block.
    // At least one try is made even when the reader reports no buffers.
    const uint64_t tries = std::max<uint64_t>(m_checkPoint->GetCheckPointMapBufferNum(), 1);
    int64_t address = -1, fsOid = -1;
    bool found = false;
    for (uint64_t i = 0; i < tries && !found; ++i)
        found = m_checkPoint->GetSpaceManBlockAddrAndFsId(static_cast<int64_t>(i), static_cast<int64_t>(oid), address,
                                                          fsOid);
    if (!found) return false;
    const int length = CreateSpaceManPhy();
    if (length < kApfsSpacemanBytes) return false;
    // On a failed read the buffer is freed, so the zero-filled buffer is not mistaken for a loaded
    // copy and the next call reads again.
    if (container->ReadBlock(address, m_copy.data(), length) <= 0) {
        FreeSpaceManPhy();
        return false;
    }
    return true;
}

int CDRApfsSpaceManager::CopyChunkBits(uint64_t b, uint8_t* out, int length, uint64_t& next)
{
    IDRApfsContainer* container = m_container.Get();
    const uint64_t blockBytes = static_cast<uint64_t>(container->GetBlockSize());
    // Callers must first ensure a valid copy and a container, as GetBitMap does; From is
    // dereferenced without a test.
    const CDRApfsSpacemanView spaceman = *CDRApfsSpacemanView::From(ByteSpan(m_copy));
    // Chunk c's entry sits in info block c / ChunksPerCib, at index c % ChunksPerCib.
    const uint64_t chunk = b / spaceman.BlocksPerChunk();
    if (chunk > std::numeric_limits<uint32_t>::max()) return 0;
    const std::optional<uint64_t> cibAddress = spaceman.CibAddress(chunk / spaceman.ChunksPerCib());
    if (!cibAddress || *cibAddress > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return 0;
    std::vector<uint8_t> block(static_cast<size_t>(blockBytes), 0);
    const int got = container->ReadBlock(static_cast<int64_t>(*cibAddress), block.data(), static_cast<int>(blockBytes));
    if (got <= 0) return 0;
    const std::optional<CDRApfsChunkInfoView> cib =
        CDRApfsChunkInfoView::From(ByteSpan(block.data(), static_cast<size_t>(got)));
    if (!cib) return 0;
    const std::optional<tagApfsChunkInfo> info = cib->Entry(static_cast<uint32_t>(chunk % spaceman.ChunksPerCib()));
    const uint64_t chunkBlocks = kBlocksPerBitmapByte * blockBytes;
    // A chunk's bitmap is one block, so it covers 8 × blockBytes blocks from firstBlock. b must
    // fall in that range, and the chunk must have a bitmap block.
    if (!info || info->bitmapBlock == 0 || b < info->firstBlock || b - info->firstBlock >= chunkBlocks) return 0;
    if (info->bitmapBlock > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return 0;
    // The buffer is zeroed again so that a short bitmap read leaves free bits, not leftover
    // info-block bytes.
    std::fill(block.begin(), block.end(), 0);
    if (container->ReadBlock(static_cast<int64_t>(info->bitmapBlock), block.data(), static_cast<int>(blockBytes)) <= 0)
        return 0;
    // Copying starts at b's byte. Example: 4096-byte blocks give 32768 blocks per chunk; b =
    // firstBlock + 100 starts at byte 12, copies at most 4084 bytes, and sets next to firstBlock +
    // 32768.
    const uint64_t first = (b - info->firstBlock) / kBlocksPerBitmapByte;
    const int copied = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(length), blockBytes - first));
    std::memcpy(out, block.data() + first, static_cast<size_t>(copied));
    next = info->firstBlock + chunkBlocks;
    return copied;
}

int64_t CDRApfsSpaceManager::GetBitMap(uint64_t byteOffset, uint8_t* out, int length)
{
    if (!out || length <= 0 || !EnsureCopy()) return -1;
    // The copy must hold a space manager whose block size matches the container's, and whose chunk
    // counts are nonzero, because CopyChunkBits divides by both.
    const int blockBytes = m_container.Get()->GetBlockSize();
    const std::optional<CDRApfsSpacemanView> spaceman = CDRApfsSpacemanView::From(ByteSpan(m_copy));
    if (!spaceman || !CApfsSuperblockView::IsBlockBytes(blockBytes) ||
        spaceman->BlockSize() != static_cast<uint32_t>(blockBytes) || spaceman->BlocksPerChunk() == 0 ||
        spaceman->ChunksPerCib() == 0)
        return -1;
    // byteOffset is a byte address on the disk; dividing it by the block size gives the first
    // block whose bit is wanted.
    uint64_t b = byteOffset / static_cast<uint64_t>(blockBytes);
    int64_t total = 0;
    // Each step copies at least one byte, so the walk ends within length steps.
    while (total < length) {
        uint64_t next = 0;
        const int copied = CopyChunkBits(b, out + total, length - static_cast<int>(total), next);
        if (copied <= 0) break;
        total += copied;
        // Later chunks are copied from their first byte, because next is a chunk's first block.
        b = next;
    }
    return total == 0 ? -1 : total;
}

bool CDRApfsSpaceManager::IsBlockFree(int64_t block)
{
    IDRApfsContainer* container = m_container.Get();
    // A missing container, a negative block or an unusable block size all count as free.
    if (!container || block < 0) return true;
    const int blockBytes = container->GetBlockSize();
    if (!CApfsSuperblockView::IsBlockBytes(blockBytes)) return true;
    // The cache is sized once, from the first valid block size, to one block of bitmap bytes.
    if (m_cache.empty()) {
        m_cache.assign(static_cast<size_t>(blockBytes), 0);
        m_cacheLength = blockBytes;
        m_cacheFirst = m_cacheEnd = 0;
    }
    if (block < m_cacheFirst || block >= m_cacheEnd) {
        std::fill(m_cache.begin(), m_cache.end(), 0);
        const int64_t spanBlocks = static_cast<int64_t>(kBlocksPerBitmapByte) * m_cacheLength;
        // Spans are aligned to multiples of their size. Example: 4096 cache bytes cover 32768
        // blocks, so block 70000 loads blocks 65536 up to 98304.
        m_cacheFirst = block - block % spanBlocks;
        m_cacheEnd = m_cacheFirst + spanBlocks;
        uint64_t offset = 0;
        if (__builtin_mul_overflow(static_cast<uint64_t>(m_cacheFirst), static_cast<uint64_t>(blockBytes), &offset))
            return true;
        // A span whose bitmap cannot be read stays cached as all free.
        if (GetBitMap(offset, m_cache.data(), m_cacheLength) < 0) return true;
    }
    const uint64_t d = static_cast<uint64_t>(block - m_cacheFirst);
    // Bit k of byte j, lowest bit first, where a set bit means allocated. For block 70000, d =
    // 4464, so bit 0 of byte 558 is read.
    return ((m_cache[static_cast<size_t>(d / kBlocksPerBitmapByte)] >> (d % kBlocksPerBitmapByte)) & 1) == 0;
}

bool CDRApfsSpaceManager::IsBlockInIP(int64_t block)
{
    // Only a copy already held is used, with no read, so when none is held every block counts as
    // outside.
    const std::optional<CDRApfsSpacemanView> spaceman = CDRApfsSpacemanView::From(ByteSpan(m_copy));
    if (!spaceman) return false;
    const uint64_t base = spaceman->IpBase();
    // Comparing by subtraction keeps base + count from overflowing.
    return block >= 0 && static_cast<uint64_t>(block) >= base &&
           static_cast<uint64_t>(block) - base < spaceman->IpBlockCount();
}

// Reports only membership: 0 for a block in the range IsBlockInIP tests, -1 otherwise. The buffer,
// length and next are not touched.
int CDRApfsSpaceManager::GetBitMapFromIP(int64_t block, uint8_t*, int, int64_t&) { return IsBlockInIP(block) ? 0 : -1; }

extern "C" IDRApfsSpaceManager* CreateApfsSpaceManager(IDRApfsContainer* container)
{
    // C-linkage factory. The constructor holds a reference to container, and construction runs
    // through TarskBased::Guarded with a null manager as its other argument.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRApfsSpaceManager*>(nullptr),
                               [&]() -> IDRApfsSpaceManager* { return new CDRApfsSpaceManager(container); });
}

}  // namespace NORV
