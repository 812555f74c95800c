/*
 * Joins child streams end to end into one stream, taking over the reference that each node
 * carries. The constructor records a running end offset for each kept entry. FindEntry
 * binary-searches those ends, and Read and GetSector translate an offset into the entry that holds
 * it. A failed child read is zero-filled and counted, and GetDamagedBytes adds that count to what
 * each child reports through its damage interface.
 */
#include "FileSystemCommon/CDRStreamIndexStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// This caps the summed size at the largest value a long long stream size can hold.
constexpr uint64_t kMaxSize = static_cast<uint64_t>(INT64_MAX);

void ReleaseStreams(const tagSTREAM_NODE* nodes, int count)
{
    // Each node's reference is adopted into a temporary that ends at once, which gives the
    // reference up.
    for (int i = 0; nodes && i < count; ++i) CDRRefPtr<IDRFileStream>::Adopt(nodes[i].stream);
}

}  // namespace

CDRStreamIndexStream::CDRStreamIndexStream(const tagSTREAM_NODE* nodes, int count)
{
    // Without nodes, nothing is adopted and the stream stays empty.
    if (!nodes || count <= 0) return;
    try {
        // Everything that can fail is reserved before the first reference is taken over.
        m_nodes.reserve(static_cast<size_t>(count));
        m_streams.reserve(static_cast<size_t>(count));
        m_entryEnds.reserve(static_cast<size_t>(count));
    } catch (...) {
        // If reserving fails, the references that would have been taken over are still given up
        // before the exception leaves.
        ReleaseStreams(nodes, count);
        throw;
    }
    for (int i = 0; i < count; ++i) {
        // A null stream is skipped, so entry indices need not match node indices.
        if (!nodes[i].stream) continue;
        m_nodes.push_back(nodes[i]);
        m_streams.push_back(CDRRefPtr<IDRFileStream>::Adopt(nodes[i].stream));
        const long long size = nodes[i].stream->GetSize();
        // Sizes are added up to the largest stream size, never past it.
        if (size > 0) m_totalSize += std::min(static_cast<uint64_t>(size), kMaxSize - m_totalSize);
        m_entryEnds.push_back(m_totalSize);
    }
}

bool CDRStreamIndexStream::SetSize(long long size)
{
    if (size < 0) return false;
    // Raising the size past the last end makes the tail read as zeros, and lowering it hides later
    // entries.
    m_totalSize = static_cast<uint64_t>(size);
    return true;
}

long long CDRStreamIndexStream::FindEntry(uint64_t offset) const
{
    // Empty entries end where they start and are passed over.
    auto it = std::upper_bound(m_entryEnds.begin(), m_entryEnds.end(), offset);
    // With ends 1000, 1000 and 1500, offset 1000 finds entry 2 and offset 1500 finds none.
    return it == m_entryEnds.end() ? -1 : static_cast<long long>(it - m_entryEnds.begin());
}

int CDRStreamIndexStream::Read(long long offset, void* buffer, unsigned int length)
{
    if (!buffer || !InBounds(offset, length, GetSize())) return -1;
    uint8_t* dest = static_cast<uint8_t*>(buffer);
    uint64_t position = static_cast<uint64_t>(offset);
    uint64_t remaining = length;
    while (remaining > 0) {
        const long long entry = FindEntry(position);
        if (entry < 0) break;
        const uint64_t inEntry = position - EntryStart(static_cast<size_t>(entry));
        // served never crosses the entry's end, so each pass stays inside one child. served is
        // also at most the request length, so it fits an unsigned int.
        const uint64_t served = std::min(remaining, m_entryEnds[entry] - position);
        if (m_streams[entry]->Read(static_cast<long long>(inEntry), dest, static_cast<unsigned int>(served)) != 0) {
            // Zeros keep later bytes in place; the loss is counted, not hidden.
            std::memset(dest, 0, served);
            m_damagedBytes.fetch_add(served, std::memory_order_relaxed);
        }
        dest += served;
        position += served;
        remaining -= served;
    }
    // Bytes past the last entry's end, as after a raised size, read as zeros, and the read still
    // answers 0.
    std::memset(dest, 0, remaining);
    return 0;
}

long long CDRStreamIndexStream::GetSector(long long offset)
{
    if (offset < 0) return -1;
    const long long entry = FindEntry(static_cast<uint64_t>(offset));
    if (entry < 0) return -1;
    const uint64_t inEntry = static_cast<uint64_t>(offset) - EntryStart(static_cast<size_t>(entry));
    // The child's own GetSector answers for the offset within its entry.
    return m_streams[entry]->GetSector(static_cast<long long>(inEntry));
}

unsigned long long CDRStreamIndexStream::GetDamagedBytes()
{
    unsigned long long damaged = m_damagedBytes.load(std::memory_order_relaxed);
    for (const CDRRefPtr<IDRFileStream>& stream : m_streams) {
        // Children without the damage interface add nothing to the total.
        auto* damage = static_cast<IDRStreamDamage*>(stream->GetInterface(kIDRStreamDamageInterface));
        if (damage) damaged += damage->GetDamagedBytes();
    }
    return damaged;
}

IDRFileStream* CreateStreamIndexStream(const tagSTREAM_NODE* nodes, int count)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr), [&]() -> IDRFileStream* {
        // Using nothrow new lets a failed allocation give up the nodes' references before
        // bad_alloc reaches the guard.
        CDRStreamIndexStream* stream = new (std::nothrow) CDRStreamIndexStream(nodes, count);
        if (!stream) {
            ReleaseStreams(nodes, count);
            throw std::bad_alloc();
        }
        return stream;
    });
}

// Answers -1 for a null node or for a node without a stream.
long long GetStreamNodeSize(tagSTREAM_NODE* node) { return node && node->stream ? node->stream->GetSize() : -1; }

void ClearStreamNode(tagSTREAM_NODE* node)
{
    if (!node) return;
    // The reference the node carries is given up, and its pointer is cleared.
    CDRRefPtr<IDRFileStream>::Adopt(node->stream);
    node->stream = nullptr;
}

}  // namespace NORV
