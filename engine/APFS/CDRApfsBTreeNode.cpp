/*
 * Holds one APFS B-tree node built from its on-disk bytes. The constructor copies the bytes and
 * takes the node's id, storage type and flags, and CDRApfsNodeView reads entries from the copy.
 * ParseAndClearBuffer turns the entries into (key object id, child id) pairs and then frees the
 * bytes. After that, accessors that need the bytes give 0 or -1, while HasFlag falls back to the
 * saved flags. Static helpers check raw bytes for size and kind before a node is built, and the
 * factory picks the subclass for that kind.
 */
#include "APFS/CDRApfsBTreeNode.h"

#include <cstring>
#include <limits>

#include "APFS/CDRApfsBTreeNodeCheckPoint.h"
#include "APFS/CDRApfsBTreeNodeDir.h"
#include "APFS/CDRApfsBTreeNodeMap.h"
#include "DataRecoveryCommon/DRRecordHash.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// Used when a node is built with block size 0.
constexpr int kDefaultBlockBytes = 4096;
constexpr uint32_t kObjectTypeMask = 0xFFFF;
constexpr uint32_t kTypeBTreeRoot = 2;
constexpr uint32_t kTypeBTreeNode = 3;
constexpr uint32_t kSubtypeOmap = 11;
constexpr uint32_t kSubtypeCheckpointMap = 12;
constexpr uint32_t kSubtypeFsTree = 14;

// Copying first lets the word be read at any alignment.
uint64_t FirstWord(const void* bytes)
{
    uint8_t word[8];
    std::memcpy(word, bytes, sizeof(word));
    return ReadLe64(ByteSpan(word, sizeof(word)), 0);
}

// Offsets inside a node fit an int: its size came in as one.
int AsInt(uint64_t value) { return static_cast<int>(value); }

}  // namespace

CDRApfsBTreeNode::CDRApfsBTreeNode(const CDRApfsNodeView& view, int blockSize, uint64_t byteOffset)
    : m_buffer(view.Bytes().data, view.Bytes().data + view.Bytes().size),
      m_blockSize(blockSize == 0 ? kDefaultBlockBytes : blockSize),
      m_nodeSize(static_cast<int>(view.Bytes().size)),
      m_flags(view.Flags()),
      m_nodeId(static_cast<int64_t>(view.ObjectId())),
      m_byteOffset(static_cast<int64_t>(byteOffset)),
      m_storageType(view.ObjectType() & CDRApfsNodeView::kStorageMask)
{
    // A physical node's object id is its block number. Virtual nodes get -1, for the tree to work
    // out.
    m_blockAddr = m_storageType == CDRApfsNodeView::kStoragePhysical ? m_nodeId : -1;
}

// Reads the last table entry where it would lie with the table at its usual
// place, so a node read from the device is known to hold what it names.
int CDRApfsBTreeNode::GetMinNodeBufferSize(ByteSpan bytes) { return GetMinNodeBufferSize(bytes, bytes.size); }

// Sizing ends just past the last entry's value offset, which is read from the two bytes before
// that end. The size is that offset plus the root's info bytes, plus 1. For example, a
// variable-size node with 3 keys reads the offset at byte 76. A nonzero sizing means the view
// parsed, so dereferencing it here is sound.
int CDRApfsBTreeNode::GetMinNodeBufferSize(ByteSpan bytes, uint64_t limit)
{
    const uint64_t sizing = GetSizingBytes(bytes, limit);
    if (sizing == 0 || sizing > bytes.size) return 0;
    const bool root = CDRApfsNodeView::From(bytes)->IsRoot();
    const uint64_t needed = ReadLe16(bytes, sizing - 2) + (root ? CDRApfsNodeView::kRootInfoBytes : 0) + 1;
    return needed <= limit ? AsInt(needed) : 0;
}

uint64_t CDRApfsBTreeNode::GetSizingBytes(ByteSpan bytes, uint64_t limit)
{
    const std::optional<CDRApfsNodeView> view = bytes.data ? CDRApfsNodeView::From(bytes) : std::nullopt;
    if (!view) return 0;
    const int64_t keys = view->KeyCount();
    // No keys, or more keys than the limit, give 0.
    if (keys <= 0 || static_cast<uint64_t>(keys) > limit) return 0;
    // The last entry's value offset, with the table at its usual place.
    const uint64_t last = static_cast<uint64_t>(keys - 1);
    // The entry table starts at byte 56; each fixed entry takes 4 bytes and each other entry takes
    // 8.
    const uint64_t end = (view->IsFixed() ? 58 + 4 * last : 60 + 8 * last) + 2;
    // The table lies inside the node.
    return end <= limit ? end : 0;
}

// Returns -1 for ephemeral objects, and for a physical node whose id differs from a given block.
// It also returns -1 when the root flag disagrees with the object type (a root must be type 2, any
// other node type 3) or when the subtype is unknown. Inner nodes of any known subtype are plain.
int CDRApfsBTreeNode::GetNodeTypeRaw(ByteSpan bytes, int64_t block)
{
    const std::optional<CDRApfsNodeView> view = bytes.data ? CDRApfsNodeView::From(bytes) : std::nullopt;
    if (!view) return -1;
    const uint32_t type = view->ObjectType();
    if (type & CDRApfsNodeView::kStorageEphemeral) return -1;
    const bool physical = (type & CDRApfsNodeView::kStorageMask) == CDRApfsNodeView::kStoragePhysical;
    if (block != -1 && static_cast<int64_t>(view->ObjectId()) != block && physical) return -1;
    const bool root = view->IsRoot();
    const uint32_t objectType = type & kObjectTypeMask;
    if (!(objectType == kTypeBTreeRoot && root) && !(objectType == kTypeBTreeNode && !root)) return -1;
    const bool leaf = view->IsLeaf();
    switch (view->ObjectSubtype() & kObjectTypeMask) {
    case kSubtypeFsTree: return leaf ? kApfsNodeDir : kApfsNodePlain;
    case kSubtypeOmap: return leaf ? kApfsNodeMap : kApfsNodePlain;
    case kSubtypeCheckpointMap: return leaf ? kApfsNodeCheckPoint : kApfsNodePlain;
    default: return -1;
    }
}

void* CDRApfsBTreeNode::GetInterface(const char* name)
{
    IDRApfsBTreeNode* node = this;
    return FindInterface(name, static_cast<CDRReference*>(this), node, {{kIDRApfsBTreeNodeInterface, node}});
}

int CDRApfsBTreeNode::GetChildNodeCount() { return static_cast<int>(m_children.size()); }

int CDRApfsBTreeNode::GetChildNode(int i, int64_t& keyId, int64_t& childId)
{
    // Out of range gives -1 and leaves the outputs untouched.
    if (i < 0 || static_cast<size_t>(i) >= m_children.size()) return -1;
    keyId = m_children[i].keyId;
    childId = m_children[i].childId;
    return 0;
}

IDRApfsBTreeNode* CDRApfsBTreeNode::GetParentNode() { return CDRRefPtr<IDRApfsBTreeNode>(m_parent).Detach(); }

int CDRApfsBTreeNode::SetParentNode(IDRApfsBTreeNode* parent)
{
    if (!parent) return -1;
    // Setting the same parent again changes nothing.
    if (parent == m_parent.Get()) return 0;
    m_parent = CDRRefPtr<IDRApfsBTreeNode>::Share(parent);
    m_parentId = parent->GetNodeIndex();
    return 0;
}

std::optional<CDRApfsNodeView> CDRApfsBTreeNode::View() const
{
    if (m_buffer.empty()) return std::nullopt;
    return CDRApfsNodeView::From(ByteSpan(m_buffer));
}

bool CDRApfsBTreeNode::HasFlag(uint16_t flag) const
{
    const std::optional<CDRApfsNodeView> view = View();
    // Once the bytes are freed, the flags saved at construction answer.
    return ((view ? view->Flags() : m_flags) & flag) != 0;
}

int CDRApfsBTreeNode::GetLocateKey(int64_t i, int& offset, int& length)
{
    const std::optional<CDRApfsNodeView> view = View();
    // The result is the key's length, so 0 means no key, a zero-length key included.
    if (!view || i < 0 || i >= GetKeys()) return 0;
    const std::optional<tagApfsNodeSlice> key = view->Key(static_cast<uint64_t>(i));
    if (!key) return 0;
    offset = AsInt(key->offset);
    length = AsInt(key->length);
    return length;
}

int CDRApfsBTreeNode::GetLocateData(int64_t i, int& offset, int& length)
{
    const std::optional<CDRApfsNodeView> view = View();
    if (!view || i < 0 || i >= GetKeys()) return 0;
    const std::optional<tagApfsNodeSlice> value = view->Value(static_cast<uint64_t>(i));
    if (!value) return 0;
    offset = AsInt(value->offset);
    length = AsInt(value->length);
    return length;
}

// The spans point into the buffer and are valid only until FreeBuffer.
bool CDRApfsBTreeNode::GetEntry(uint64_t i, ByteSpan& key, ByteSpan& value) const
{
    const std::optional<CDRApfsNodeView> view = View();
    if (!view) return false;
    const std::optional<tagApfsNodeSlice> k = view->Key(i);
    const std::optional<tagApfsNodeSlice> v = view->Value(i);
    if (!k || !v) return false;
    key = view->Bytes().Sub(k->offset, k->length);
    value = view->Bytes().Sub(v->offset, v->length);
    return true;
}

int CDRApfsBTreeNode::GetNodeType()
{
    // The kind is worked out once, from the bytes, and is then cached.
    if (m_kind == -1 && HasBuffer()) m_kind = GetNodeTypeRaw(ByteSpan(m_buffer), m_blockAddr);
    return m_kind;
}

void CDRApfsBTreeNode::KeepBytesHash()
{
    if (!HasBuffer()) return;
    m_bytesHash = HashRecordBytes(m_buffer.data(), m_buffer.size());
    m_hashedBytes = static_cast<int>(m_buffer.size());
}

int CDRApfsBTreeNode::ParseAndClearBuffer()
{
    // A second call returns the pairs already made. A node that yielded no pairs returns 0,
    // because its bytes are already gone.
    if (!m_children.empty()) return GetChildNodeCount();
    if (!HasBuffer()) return 0;
    const uint64_t keys = static_cast<uint64_t>(GetKeys());
    for (uint64_t i = 0; i < keys; ++i) {
        ByteSpan key, value;
        // The key's first word names the child's first object, so it needs 8 bytes.
        if (!GetEntry(i, key, value) || key.size < 8 || value.size < 8) continue;
        m_children.push_back(
            {static_cast<int64_t>(ReadLe64(key, 0) & kApfsObjIdMask), static_cast<int64_t>(ReadLe64(value, 0))});
    }
    FreeBuffer();
    return GetChildNodeCount();
}

int CDRApfsBTreeNode::GetObjType()
{
    const std::optional<CDRApfsNodeView> view = View();
    return view ? static_cast<int>(view->ObjectType() & kObjectTypeMask) : 0;
}

int64_t CDRApfsBTreeNode::GetKeys()
{
    const std::optional<CDRApfsNodeView> view = View();
    if (!view) return 0;
    const uint64_t count = view->EntryCount();
    // A count beyond int64 reads as no entries.
    return count > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? 0 : static_cast<int64_t>(count);
}

int64_t CDRApfsBTreeNode::GetKeyStart()
{
    const std::optional<CDRApfsNodeView> view = View();
    return view ? static_cast<int64_t>(view->KeyStart()) : -1;
}

int64_t CDRApfsBTreeNode::GetDataStart()
{
    const std::optional<CDRApfsNodeView> view = View();
    return view ? static_cast<int64_t>(view->DataStart()) : -1;
}

int64_t CDRApfsBTreeNode::GetFreeStart()
{
    const std::optional<CDRApfsNodeView> view = View();
    return view ? static_cast<int64_t>(view->FreeStart()) : -1;
}

int CDRApfsBTreeNode::GetFreeKeyListLen()
{
    const std::optional<CDRApfsNodeView> view = View();
    return view ? view->KeyFreeListLength() : -1;
}

int CDRApfsBTreeNode::GetFreeDataListLen()
{
    const std::optional<CDRApfsNodeView> view = View();
    return view ? view->ValueFreeListLength() : -1;
}

int CDRApfsBTreeNode::GetChildId(int64_t i, int64_t& keyWord, int64_t& second, int64_t& childId)
{
    if (IsLeafNode() || i < 0 || i >= GetKeys()) return -1;
    ByteSpan key, value;
    if (!GetEntry(static_cast<uint64_t>(i), key, value) || key.size < 8 || value.size < 8) return -1;
    keyWord = static_cast<int64_t>(ReadLe64(key, 0));
    // The second key word is read only when the key holds 16 bytes.
    second = key.size > 15 ? static_cast<int64_t>(ReadLe64(key, 8)) : 0;
    childId = static_cast<int64_t>(ReadLe64(value, 0));
    return 0;
}

int CDRApfsBTreeNode::GetKeyFromBuffer(int64_t i, const apfs_key_header*& key, int& length)
{
    if (!HasBuffer() || i < 0 || i >= GetKeys()) return -1;
    int offset = 0;
    if (GetLocateKey(i, offset, length) == 0) return -1;
    // The pointer is into the buffer and dies with it.
    key = reinterpret_cast<const apfs_key_header*>(m_buffer.data() + offset);
    return length;
}

int CDRApfsBTreeNode::GetValueFromBuffer(int64_t i, const void*& value, int& length)
{
    if (!HasBuffer() || i < 0 || i >= GetKeys()) return -1;
    int offset = 0;
    if (GetLocateData(i, offset, length) == 0) return -1;
    value = m_buffer.data() + offset;
    return length;
}

// The key may sit at any byte of the buffer, so its word is copied out.
int64_t CDRApfsBTreeNode::GetObjType(const apfs_key_header* key)
{
    if (!key) return -1;
    return static_cast<int64_t>(FirstWord(key) >> kApfsObjTypeShift);
}

int64_t CDRApfsBTreeNode::GetObjID(const apfs_key_header* key)
{
    if (!key) return -1;
    return static_cast<int64_t>(FirstWord(key) & kApfsObjIdMask);
}

// Swapping with an empty vector also gives back its capacity.
void CDRApfsBTreeNode::ClearMapVec() { std::vector<tagApfsChildNode>().swap(m_children); }

void CDRApfsBTreeNode::FreeBuffer()
{
    GetNodeType();  // the kind is read from the bytes, so it is settled before they go
    std::vector<uint8_t>().swap(m_buffer);
}

extern "C" IDRApfsBTreeNode* CreateApfsBTreeNode(int kind, const uint8_t* bytes, int blockSize, uint64_t byteOffset,
                                                 int size)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRApfsBTreeNode*>(nullptr), [&]() -> IDRApfsBTreeNode* {
        // Block size 0 is allowed (the default applies) but a negative one is not.
        if (!bytes || size <= 0 || blockSize < 0) return nullptr;
        const std::optional<CDRApfsNodeView> view = CDRApfsNodeView::From(ByteSpan(bytes, static_cast<size_t>(size)));
        if (!view) return nullptr;
        switch (kind) {
        case kApfsNodePlain: return new CDRApfsBTreeNode(*view, blockSize, byteOffset);
        case kApfsNodeDir: return new CDRApfsBTreeNodeDir(*view, blockSize, byteOffset);
        case kApfsNodeMap: return new CDRApfsBTreeNodeMap(*view, blockSize, byteOffset);
        case kApfsNodeCheckPoint: return new CDRApfsBTreeNodeCheckPoint(*view, blockSize, byteOffset);
        default: return nullptr;
        }
    });
}

// Orders keys by object id, then type, then second word, then name, each result reduced to -1, 0
// or 1. A null key, or a null name once the numbers agree, compares equal.
extern "C" int apfs_keycmp(const apfs_find_key* a, const apfs_find_key* b)
{
    if (!a || !b) return 0;
    if (a->objId != b->objId) return a->objId < b->objId ? -1 : 1;
    if (a->type != b->type) return a->type < b->type ? -1 : 1;
    if (a->second != b->second) return a->second < b->second ? -1 : 1;
    if (!a->name || !b->name) return 0;
    const int order = std::strcmp(a->name, b->name);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace NORV
