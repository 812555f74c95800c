/*
 * Locates entries in an APFS B-tree node without copying. From rejects spans too short for the
 * node header, and roots too short for their trailing tree information. Key and Value read entry
 * i's table slot, which Slot bounds by EntryCount, and turn it into a range checked by
 * InsideEntries. Keys count forward from KeyStart and values backward from ValueEnd.
 */
#include "APFS/CDRApfsNodeView.h"

#include <algorithm>

namespace NORV {

eApfsNodeCheck CDRApfsNodeView::Check(ByteSpan bytes)
{
    if (bytes.size < kHeaderBytes) return eApfsNodeCheck::TooShort;
    const bool root = (ReadLe16(bytes, 32) & kFlagRoot) != 0;
    if (root && bytes.size < kHeaderBytes + kRootInfoBytes) return eApfsNodeCheck::NoRoomForRootInfo;
    return eApfsNodeCheck::Ok;
}

std::optional<CDRApfsNodeView> CDRApfsNodeView::From(ByteSpan bytes)
{
    if (Check(bytes) != eApfsNodeCheck::Ok) return std::nullopt;
    return CDRApfsNodeView(bytes);
}

uint64_t CDRApfsNodeView::EntryCount() const
{
    const uint64_t tableStart = kHeaderBytes + TableOffset();
    // A table that starts at or past the node's end fits no entries.
    const uint64_t fitting = tableStart < m_bytes.size ? (m_bytes.size - tableStart) / EntryBytes() : 0;
    const uint64_t counted = KeyCount() > 0 ? static_cast<uint64_t>(KeyCount()) : 0;
    // Example: a fixed-size node of 4096 bytes, with its table at offset 0 and length 64 and with
    // 10 keys, reads max(10, 16) = 16 entries, well below the 1010 that fit.
    return std::min(std::max(counted, TableLength() / EntryBytes()), fitting);
}

std::optional<uint64_t> CDRApfsNodeView::Slot(uint64_t i) const
{
    if (i >= EntryCount()) return std::nullopt;
    const uint64_t slot = kHeaderBytes + TableOffset() + i * EntryBytes();
    if (!m_bytes.Fits(slot, EntryBytes())) return std::nullopt;
    return slot;
}

// A zero length is refused, as is any range that leaves the span from the key start to the value
// end.
bool CDRApfsNodeView::InsideEntries(uint64_t offset, uint64_t length) const
{
    // All in 64 bits: 16-bit offsets and lengths cannot wrap here.
    return length > 0 && offset >= KeyStart() && offset <= ValueEnd() && length <= ValueEnd() - offset;
}

std::optional<tagApfsNodeSlice> CDRApfsNodeView::Key(uint64_t i) const
{
    const std::optional<uint64_t> slot = Slot(i);
    if (!slot) return std::nullopt;
    const uint64_t offset = KeyStart() + ReadLe16(m_bytes, *slot);
    // Fixed-size entries store no key length, so every key is taken as 16 bytes.
    const uint64_t length = IsFixed() ? kFixedKeyBytes : ReadLe16(m_bytes, *slot + 2);
    if (!InsideEntries(offset, length)) return std::nullopt;
    return tagApfsNodeSlice{offset, length};
}

std::optional<tagApfsNodeSlice> CDRApfsNodeView::Value(uint64_t i) const
{
    const std::optional<uint64_t> slot = Slot(i);
    if (!slot) return std::nullopt;
    // A fixed-size slot holds a 2-byte key offset and a 2-byte value offset. A variable slot holds
    // key offset, key length, value offset and value length, 2 bytes each.
    const uint64_t back = ReadLe16(m_bytes, *slot + (IsFixed() ? 2 : 4));
    const uint64_t length =
        IsFixed() ? (IsLeaf() ? kFixedLeafValueBytes : kFixedIndexValueBytes) : ReadLe16(m_bytes, *slot + 6);
    // A value offset larger than ValueEnd would point before the start of the node.
    if (back > ValueEnd()) return std::nullopt;
    const uint64_t offset = ValueEnd() - back;
    if (!InsideEntries(offset, length)) return std::nullopt;
    return tagApfsNodeSlice{offset, length};
}

}  // namespace NORV
