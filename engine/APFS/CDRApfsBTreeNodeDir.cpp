/*
 * Parses a file-system leaf into three lists (inodes, sibling links and file extents), then frees
 * the node's bytes. Each entry is sorted by the record type kept in the top bits of its key's
 * first word. The accessors then index those lists, and an index out of range gives false or -1.
 * Inode times are turned from nanoseconds since 1970 into engine ticks, with the machine's UTC
 * offset added. ClearMapVec empties all three lists as well as what the base class clears.
 */
#include "APFS/CDRApfsBTreeNodeDir.h"

#include <algorithm>
#include <cstring>

#include "APFS/CDRApfsInodeView.h"
#include "DataRecoveryCommon/DRUtility.h"

namespace NORV {

namespace {

constexpr uint64_t kTypeInode = 3;
constexpr uint64_t kTypeSiblingLink = 5;
constexpr uint64_t kTypeFileExtent = 8;
// j_file_extent_val_t keeps flags in the top byte of len_and_flags.
constexpr uint64_t kExtentLengthMask = 0x00FFFFFFFFFFFFFFull;
// Sibling keys and extent keys and values carry two 64-bit words.
constexpr size_t kTwoWordBytes = 16;
// j_sibling_val_t: parent_id (8), name_len (2), then the name.
constexpr size_t kSiblingNameOffset = 10;
constexpr uint64_t kNanosecondsPerTick = 100;

// Engine ticks of a time in nanoseconds since 1970, in the machine's own
// offset from UTC where a fixed 8-hour shift used to be added.
int64_t TicksOfNanoseconds(uint64_t nanoseconds)
{
    // At 100 ns per tick, 1,000,000,000 ns (one second after 1970) becomes 10,000,000 ticks. The
    // offset is then looked up from that time in whole seconds.
    const uint64_t ticks1970 = nanoseconds / kNanosecondsPerTick;
    const long long offset = GetLocalUtcOffsetTicks(static_cast<long long>(ticks1970 / kTicksPerSecond));
    return static_cast<int64_t>(Get1970to1601(ticks1970, 0, 0) + static_cast<unsigned long long>(offset));
}

// Text from the start of bytes up to its first zero, within bytes.
std::string TextUpToZero(ByteSpan bytes)
{
    // With no zero byte the whole span is taken, so the text never reaches past bytes.size.
    const void* zero = std::memchr(bytes.data, 0, bytes.size);
    const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes.data) : bytes.size;
    return std::string(reinterpret_cast<const char*>(bytes.data), length);
}

}  // namespace

int CDRApfsBTreeNodeDir::ParseAndClearBuffer()
{
    // The bytes are gone after the first parse, so a second call returns -1 and adds no duplicate
    // records.
    if (!HasBuffer()) return -1;
    const uint64_t keys = static_cast<uint64_t>(GetKeys());
    for (uint64_t i = 0; i < keys; ++i) {
        ByteSpan key, value;
        // The record type lives in the key's first word.
        if (!GetEntry(i, key, value) || key.size < 8) continue;
        const uint64_t word = ReadLe64(key, 0);
        // The low bits give the object id and the bits above kApfsObjTypeShift give the record
        // type. Any type other than the three handled is ignored.
        const uint64_t id = word & kApfsObjIdMask;
        switch (word >> kApfsObjTypeShift) {
        case kTypeInode: AddInode(id, value); break;
        case kTypeFileExtent: AddExtent(id, key, value); break;
        case kTypeSiblingLink: AddSibling(id, key, value); break;
        default: break;
        }
    }
    FreeBuffer();
    return 0;
}

void CDRApfsBTreeNodeDir::AddInode(uint64_t id, ByteSpan value)
{
    const std::optional<CDRApfsInodeView> inode = CDRApfsInodeView::From(value);
    if (!inode) return;
    tagBTreeNodeINodeInfoEx record{};
    tagBTreeNodeINodeInfo& info = record.info;
    info.blockAddr = GetBlockAddr();
    info.inodeId = id;
    info.parentId = inode->ParentId();
    info.privateId = inode->PrivateId();
    info.createTime = TicksOfNanoseconds(inode->CreateTimeNs());
    info.changeTime = TicksOfNanoseconds(inode->ChangeTimeNs());
    info.accessTime = TicksOfNanoseconds(inode->AccessTimeNs());
    info.internalFlags = inode->InternalFlags();
    info.mode = inode->Mode();
    const tagApfsInodeExtras extras = inode->Extras();
    // The data-stream size from the extended fields is used when present. UncompressedSize is used
    // only when the extended fields carry none.
    info.sizeBytes = extras.streamSizeBytes.value_or(inode->UncompressedSize());
    if (extras.name) record.name = *extras.name;
    m_inodes.push_back(std::move(record));
}

void CDRApfsBTreeNodeDir::AddSibling(uint64_t id, ByteSpan key, ByteSpan value)
{
    // The key needs the id word plus the sibling id. The value needs parent_id and name_len before
    // the name. The name is read up to its first zero within the value, and the stored name_len is
    // not consulted.
    if (key.size < kTwoWordBytes || value.size < kSiblingNameOffset) return;
    m_siblings.push_back({id, ReadLe64(key, 8), ReadLe64(value, 0),
                          TextUpToZero(value.Sub(kSiblingNameOffset, value.size - kSiblingNameOffset))});
}

void CDRApfsBTreeNodeDir::AddExtent(uint64_t id, ByteSpan key, ByteSpan value)
{
    if (key.size < kTwoWordBytes || value.size < kTwoWordBytes) return;
    // The record takes the key's second word, the value's second word, and the value's first word
    // with its flag byte masked off. For example, len_and_flags 0x0100000000002000 gives a length
    // of 0x2000.
    m_extents.push_back({id, ReadLe64(key, 8), ReadLe64(value, 8), ReadLe64(value, 0) & kExtentLengthMask});
}

void CDRApfsBTreeNodeDir::ClearMapVec()
{
    CDRApfsBTreeNode::ClearMapVec();
    // Swapping with empty vectors releases the capacity too, which clear() would keep.
    std::vector<tagBTreeNodeINodeInfoEx>().swap(m_inodes);
    std::vector<tagSiblingInfo>().swap(m_siblings);
    std::vector<tagBTreeNodeFileBlocks>().swap(m_extents);
}

bool CDRApfsBTreeNodeDir::GetINodeInfo(int i, tagBTreeNodeINodeInfo& out)
{
    if (i < 0 || static_cast<size_t>(i) >= m_inodes.size()) return false;
    out = m_inodes[i].info;
    return true;
}

bool CDRApfsBTreeNodeDir::GetFileName(int i, char* out, int capacity)
{
    if (i < 0 || static_cast<size_t>(i) >= m_inodes.size() || !out || capacity <= 0) return false;
    const std::string& name = m_inodes[i].name;
    // The terminating zero needs room as well, so an 8-byte name needs a capacity of at least 9,
    // and a name of exactly capacity bytes fails.
    if (name.size() >= static_cast<size_t>(capacity)) return false;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}

int CDRApfsBTreeNodeDir::GetSiblingInfo(int i, tagSiblingInfoEx& out)
{
    if (i < 0 || static_cast<size_t>(i) >= m_siblings.size()) return -1;
    const tagSiblingInfo& sibling = m_siblings[i];
    out.inodeId = sibling.inodeId;
    out.siblingId = sibling.siblingId;
    out.parentId = sibling.parentId;
    std::memset(out.name, 0, sizeof(out.name));
    // At most sizeof(out.name) - 1 bytes are copied, so the zeroing above always leaves the name
    // terminated.
    std::memcpy(out.name, sibling.name.data(), std::min(sibling.name.size(), sizeof(out.name) - 1));
    return 0;
}

int CDRApfsBTreeNodeDir::GetFileBlocks(int i, tagBTreeNodeFileBlocks& out)
{
    if (i < 0 || static_cast<size_t>(i) >= m_extents.size()) return -1;
    out = m_extents[i];
    return 0;
}

}  // namespace NORV
