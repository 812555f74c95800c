/*
 * Encodes APFS B-tree nodes and file-system records as little-endian byte vectors for tests.
 * BuildNode writes the node header and a table of contents, with 4-byte slots for fixed-size
 * entries and 8-byte slots otherwise. Keys are packed forward after the table, and values backward
 * from the node's end, or from 40 bytes before the end in a root; the checksum is sealed last. The
 * record helpers produce the key and value bytes that a tagEntry carries, and FsLeafOfManyRecords
 * combines them into a leaf whose table is large.
 */
#include "ApfsNodeBuilder.h"

#include <algorithm>

#include "APFS/ApfsChecksum.h"
#include "PutBytes.h"

namespace apfstest {

namespace {

constexpr uint8_t kTypeInode = 3;
constexpr uint8_t kTypeSibling = 5;
constexpr uint8_t kTypeExtent = 8;
constexpr uint8_t kFieldName = 4;
constexpr uint8_t kFieldDataStream = 8;

// A fixed-size slot keeps only the key and value offsets; a variable slot also keeps both lengths,
// which doubles its size.
size_t EntryBytes(const tagNodeSpec& spec) { return (spec.flags & kFlagFixed) ? 4 : 8; }

}  // namespace

size_t TableSlotOffset(const tagNodeSpec& spec, size_t i) { return 56 + i * EntryBytes(spec); }

// The checksum goes into the first 8 bytes of the object, so Seal must run after every other byte
// is final.
void Seal(std::vector<uint8_t>& object) { PutLe64(object, 0, NORV::ApfsFletcher64(NORV::ByteSpan(object))); }

std::vector<uint8_t> BuildNode(const tagNodeSpec& spec)
{
    std::vector<uint8_t> node(spec.nodeBytes, 0);
    PutLe64(node, 8, spec.oid);
    PutLe64(node, 16, 1);  // o_xid
    PutLe32(node, 24, spec.type);
    PutLe32(node, 28, spec.subtype);
    PutLe16(node, 32, spec.flags);
    PutLe32(node, 36, static_cast<uint32_t>(spec.entries.size()));
    // Extra slots reserve table space with no entry and push keyStart later: 3 fixed entries plus
    // 1 extra slot give 16 table bytes, so keys start at 72.
    const size_t tableBytes = (spec.entries.size() + spec.extraSlots) * EntryBytes(spec);
    PutLe16(node, 40, 0);
    PutLe16(node, 42, static_cast<uint16_t>(tableBytes));
    const size_t keyStart = 56 + tableBytes;
    // A root leaves its last 40 bytes for tree information, so in a 4096-byte root the values pack
    // backward from 4056.
    const size_t valueEnd = spec.nodeBytes - ((spec.flags & kFlagRoot) ? 40 : 0);
    size_t keyUsed = 0, valueUsed = 0;
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        const tagEntry& e = spec.entries[i];
        std::copy(e.key.begin(), e.key.end(), node.begin() + static_cast<long>(keyStart + keyUsed));
        valueUsed += e.value.size();
        // valueUsed grows before the copy, so each value lands at valueEnd minus the running
        // total: two 16-byte values go to valueEnd-16 and valueEnd-32.
        std::copy(e.value.begin(), e.value.end(), node.begin() + static_cast<long>(valueEnd - valueUsed));
        const size_t slot = TableSlotOffset(spec, i);
        // Key offsets count from keyStart, and value offsets count back from valueEnd; the reader
        // in ApfsImage uses the same two bases.
        PutLe16(node, slot, static_cast<uint16_t>(keyUsed));
        if (spec.flags & kFlagFixed) {
            PutLe16(node, slot + 2, static_cast<uint16_t>(valueUsed));
        } else {
            PutLe16(node, slot + 2, static_cast<uint16_t>(e.key.size()));
            PutLe16(node, slot + 4, static_cast<uint16_t>(valueUsed));
            PutLe16(node, slot + 6, static_cast<uint16_t>(e.value.size()));
        }
        keyUsed += e.key.size();
    }
    PutLe16(node, 44, static_cast<uint16_t>(keyUsed));
    // This records the gap between the end of the packed keys and the lowest value.
    PutLe16(node, 46, static_cast<uint16_t>(valueEnd - valueUsed - keyStart - keyUsed));
    PutLe16(node, 48, 0xFFFF);
    PutLe16(node, 52, 0xFFFF);
    Seal(node);
    return node;
}

std::vector<uint8_t> Le64(uint64_t value)
{
    std::vector<uint8_t> bytes(8);
    PutLe64(bytes, 0, value);
    return bytes;
}

std::vector<uint8_t> OmapKey(uint64_t oid, uint64_t xid)
{
    std::vector<uint8_t> key(16);
    PutLe64(key, 0, oid);
    PutLe64(key, 8, xid);
    return key;
}

std::vector<uint8_t> OmapValue(uint32_t flags, uint64_t paddr)
{
    std::vector<uint8_t> value(16);
    PutLe32(value, 0, flags);
    // The size field always records one block, whatever the mapped object's size.
    PutLe32(value, 4, static_cast<uint32_t>(kBlockBytes));
    PutLe64(value, 8, paddr);
    return value;
}

std::vector<uint8_t> ChildValue(uint64_t child) { return Le64(child); }

std::vector<uint8_t> FsKey(uint64_t oid, uint8_t type, const std::vector<uint8_t>& rest)
{
    // The type fills the top 4 bits of the first 8 bytes, so oid must fit in 60 bits: oid 20 with
    // type 3 gives 0x3000000000000014.
    std::vector<uint8_t> key = Le64(oid | (static_cast<uint64_t>(type) << 60));
    key.insert(key.end(), rest.begin(), rest.end());
    return key;
}

std::vector<uint8_t> InodeValue(const tagInodeSpec& spec)
{
    // The value has a fixed part of 92 bytes; any extended fields follow it as a 4-byte
    // count-and-length header, then 4 bytes per field header, then the field data.
    std::vector<uint8_t> value(92, 0);
    PutLe64(value, 0, spec.parentId);
    PutLe64(value, 8, spec.privateId);
    PutLe64(value, 16, spec.createNs);
    PutLe64(value, 24, spec.changeNs);  // mod_time: not read
    PutLe64(value, 32, spec.changeNs);
    PutLe64(value, 40, spec.accessNs);
    PutLe64(value, 48, spec.internalFlags);
    PutLe16(value, 80, spec.mode);
    PutLe64(value, 84, spec.uncompressedSize);
    // With no fields the value stops at 92 bytes and has no field header at all.
    if (spec.fields.empty()) return value;
    std::vector<uint8_t> headers(4 + 4 * spec.fields.size(), 0);
    PutLe16(headers, 0, static_cast<uint16_t>(spec.fields.size()));
    std::vector<uint8_t> data;
    for (size_t i = 0; i < spec.fields.size(); ++i) {
        const tagExtField& f = spec.fields[i];
        // Each field header holds the type byte, a second byte left zero, and the recorded size,
        // which may differ from the data actually appended.
        headers[4 + 4 * i] = f.type;
        PutLe16(headers, 4 + 4 * i + 2, f.sizeBytes);
        data.insert(data.end(), f.data.begin(), f.data.end());
        // Each field's data is padded to a multiple of 8: a 7-byte name takes 8 bytes and the
        // 40-byte stream stays 40. The padded total goes into the header.
        data.resize((data.size() + 7) / 8 * 8, 0);
    }
    PutLe16(headers, 2, static_cast<uint16_t>(data.size()));
    value.insert(value.end(), headers.begin(), headers.end());
    value.insert(value.end(), data.begin(), data.end());
    return value;
}

std::vector<uint8_t> NameField(const std::string& name)
{
    std::vector<uint8_t> data(name.begin(), name.end());
    // The name includes its closing zero, so "file 0" gives 7 bytes.
    data.push_back(0);
    return data;
}

std::vector<uint8_t> DataStreamField(uint64_t sizeBytes)
{
    std::vector<uint8_t> data(40, 0);  // j_dstream_t: size, alloced_size, crypto id, written, read
    PutLe64(data, 0, sizeBytes);
    return data;
}

std::vector<uint8_t> ExtentValue(uint64_t lengthBytes, uint64_t physicalBlock, uint8_t flags)
{
    std::vector<uint8_t> value(24, 0);
    // The flags take the top byte of the first word, which leaves 56 bits for the length.
    PutLe64(value, 0, lengthBytes | (static_cast<uint64_t>(flags) << 56));
    PutLe64(value, 8, physicalBlock);
    return value;
}

std::vector<uint8_t> SiblingValue(uint64_t parentId, const std::string& name)
{
    // The name and its closing zero follow the 10 bytes of the head.
    std::vector<uint8_t> value(10 + name.size() + 1, 0);
    PutLe64(value, 0, parentId);
    // The recorded length counts the closing zero, so "a" records 2.
    PutLe16(value, 8, static_cast<uint16_t>(name.size() + 1));
    std::copy(name.begin(), name.end(), value.begin() + 10);
    return value;
}

tagEntry InodeEntry(uint64_t oid, uint64_t parent, uint16_t mode, const std::string& name, uint64_t sizeBytes)
{
    tagInodeSpec inode;
    inode.parentId = parent;
    inode.mode = mode;
    // These are fixed nanosecond timestamps, each 100 seconds after the one before, so each field
    // holds a different value.
    inode.createNs = 1'600'000'000'000'000'000ull;
    inode.changeNs = 1'600'000'100'000'000'000ull;
    inode.accessNs = 1'600'000'200'000'000'000ull;
    const std::vector<uint8_t> nameData = NameField(name);
    inode.fields.push_back({kFieldName, nameData, static_cast<uint16_t>(nameData.size())});
    // Only regular files get a data-stream field, recorded as 40 bytes.
    if (mode == kModeFile) inode.fields.push_back({kFieldDataStream, DataStreamField(sizeBytes), 40});
    return {FsKey(oid, kTypeInode), InodeValue(inode)};
}

tagEntry ExtentEntry(uint64_t oid, uint64_t logicalBytes, uint64_t lengthBytes, uint64_t physicalBlock)
{
    return {FsKey(oid, kTypeExtent, Le64(logicalBytes)), ExtentValue(lengthBytes, physicalBlock)};
}

tagEntry SiblingEntry(uint64_t oid, uint64_t linkId, uint64_t parent, const std::string& name)
{
    return {FsKey(oid, kTypeSibling, Le64(linkId)), SiblingValue(parent, name)};
}

tagEntry ChildEntry(uint64_t firstOid, uint64_t childOid)
{
    return {FsKey(firstOid, kTypeInode), ChildValue(childOid)};
}

tagNodeSpec FsLeafSpec(size_t nodeBytes)
{
    tagNodeSpec spec;
    spec.oid = 1100;
    spec.type = kTypeBTreeNode;
    spec.subtype = kSubtypeFsTree;
    spec.flags = kFlagLeaf;
    spec.nodeBytes = nodeBytes;
    return spec;
}

std::vector<uint8_t> FsLeafOfManyRecords()
{
    tagNodeSpec spec = FsLeafSpec();
    // Four file inodes with ids 20 to 23 under parent 2, each 15 blocks long (61440 bytes).
    for (uint64_t k = 0; k < 4; ++k) {
        spec.entries.push_back(InodeEntry(20 + k, 2, kModeFile, "file " + std::to_string(k), 15 * 4096));
    }
    // k/15 gives 15 extents to each file: k=16 yields file 21 at logical offset 4096 on block 516.
    // The 64 entries use 8-byte slots, so the 512-byte table ends at 568, past the first sector.
    for (uint64_t k = 0; k < 60; ++k) spec.entries.push_back(ExtentEntry(20 + k / 15, k % 15 * 4096, 4096, 500 + k));
    return BuildNode(spec);
}

}  // namespace apfstest
