// APFS B-tree node (Apple File System Reference, btree_node_phys_t): a 32-byte
// object header, the node header, the table of contents, keys growing forward
// from the end of the table and values growing backward from the end of the
// node (less the 40-byte tree information of a root). All fields little-endian.
//
// | offset | size | field |
// | 0      | 32   | object header (CDRApfsObjectView): o_oid, o_type, o_subtype |
// | 32     | 2    | btn_flags |
// | 36     | 4    | btn_nkeys |
// | 40     | 2+2  | btn_table_space (offset, length from 56) |
// | 44     | 2+2  | btn_free_space (offset from the key area, length) |
// | 48     | 2+2  | btn_key_free_list |
// | 52     | 2+2  | btn_val_free_list |
#pragma once

#include <cstdint>
#include <optional>

#include "APFS/CDRApfsObjectView.h"
#include "ByteSpan.h"

namespace NORV {

enum class eApfsNodeCheck {
    Ok,
    TooShort,           // less than the node header
    NoRoomForRootInfo,  // a root too short to hold its tree information
};

// Where an entry's key or value lies, from the start of the node.
struct tagApfsNodeSlice {
    uint64_t offset;
    uint64_t length;
};

class CDRApfsNodeView {
public:
    static constexpr uint16_t kFlagRoot = 1;
    static constexpr uint16_t kFlagLeaf = 2;
    static constexpr uint16_t kFlagFixed = 4;
    static constexpr uint16_t kFlagHashed = 8;
    static constexpr uint16_t kFlagNoHeader = 16;
    static constexpr uint32_t kStorageMask = 0xC0000000u;
    static constexpr uint32_t kStoragePhysical = 0x40000000u;
    static constexpr uint32_t kStorageEphemeral = 0x80000000u;
    static constexpr uint64_t kHeaderBytes = 56;
    static constexpr uint64_t kRootInfoBytes = 40;
    static constexpr uint64_t kFixedKeyBytes = 16;
    static constexpr uint64_t kFixedLeafValueBytes = 16;
    static constexpr uint64_t kFixedIndexValueBytes = 8;

    static eApfsNodeCheck Check(ByteSpan bytes);
    static std::optional<CDRApfsNodeView> From(ByteSpan bytes);

    // The object header is read by its own view; Check keeps the node past it.
    uint64_t ObjectId() const { return Header().ObjectId(); }
    uint32_t ObjectType() const { return Header().Type(); }
    uint32_t ObjectSubtype() const { return Header().Subtype(); }
    uint16_t Flags() const { return ReadLe16(m_bytes, 32); }
    int32_t KeyCount() const { return static_cast<int32_t>(ReadLe32(m_bytes, 36)); }
    uint16_t TableOffset() const { return ReadLe16(m_bytes, 40); }
    uint16_t TableLength() const { return ReadLe16(m_bytes, 42); }
    uint16_t FreeOffset() const { return ReadLe16(m_bytes, 44); }
    uint16_t FreeLength() const { return ReadLe16(m_bytes, 46); }
    uint16_t KeyFreeListLength() const { return ReadLe16(m_bytes, 50); }
    uint16_t ValueFreeListLength() const { return ReadLe16(m_bytes, 54); }

    bool IsLeaf() const { return (Flags() & kFlagLeaf) != 0; }
    bool IsRoot() const { return (Flags() & kFlagRoot) != 0; }
    bool IsFixed() const { return (Flags() & kFlagFixed) != 0; }

    uint64_t KeyStart() const { return kHeaderBytes + TableOffset() + TableLength(); }
    uint64_t FreeStart() const { return KeyStart() + FreeOffset(); }
    uint64_t DataStart() const { return FreeStart() + FreeLength(); }
    // Values count backward from here.
    uint64_t ValueEnd() const { return m_bytes.size - (IsRoot() ? kRootInfoBytes : 0); }

    // Table entries to read: the larger of btn_nkeys and what the table holds,
    // so entries of removed records are read too; never more than the node
    // can hold from the table's start, so a damaged count cannot run away.
    uint64_t EntryCount() const;
    // Entry i's key or value when it lies wholly between the key start and
    // the value end; nothing otherwise.
    std::optional<tagApfsNodeSlice> Key(uint64_t i) const;
    std::optional<tagApfsNodeSlice> Value(uint64_t i) const;

    ByteSpan Bytes() const { return m_bytes; }

private:
    explicit CDRApfsNodeView(ByteSpan bytes) : m_bytes(bytes) {}
    CDRApfsObjectView Header() const { return *CDRApfsObjectView::From(m_bytes); }
    uint64_t EntryBytes() const { return IsFixed() ? 4 : 8; }
    // Offset of entry i's table slot when the slot lies inside the node.
    std::optional<uint64_t> Slot(uint64_t i) const;
    bool InsideEntries(uint64_t offset, uint64_t length) const;

    ByteSpan m_bytes;
};

}  // namespace NORV
