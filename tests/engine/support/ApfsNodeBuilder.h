// Hand-built APFS objects for tests: B-tree nodes laid out as the Apple File
// System Reference describes them (table of contents, keys forward, values
// backward from the end or the root's tree information) and record encoders;
// Seal puts the engine's Fletcher-64 checksum in an object's header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apfstest {

constexpr size_t kBlockBytes = 4096;
constexpr uint32_t kPhysical = 0x40000000;
constexpr uint32_t kTypeBTreeRoot = 2;
constexpr uint32_t kTypeBTreeNode = 3;
constexpr uint32_t kSubtypeOmap = 11;
constexpr uint32_t kSubtypeFsTree = 14;
constexpr uint16_t kFlagRoot = 1;
constexpr uint16_t kFlagLeaf = 2;
constexpr uint16_t kFlagFixed = 4;

struct tagEntry {
    std::vector<uint8_t> key;
    std::vector<uint8_t> value;
};

struct tagNodeSpec {
    uint64_t oid = 0;
    uint32_t type = kPhysical | kTypeBTreeNode;
    uint32_t subtype = kSubtypeOmap;
    uint16_t flags = kFlagLeaf | kFlagFixed;
    std::vector<tagEntry> entries;
    size_t extraSlots = 0;  // table slots beyond the entries
    size_t nodeBytes = kBlockBytes;
};

// Where the builder put entry i, for tests that damage one field.
size_t TableSlotOffset(const tagNodeSpec& spec, size_t i);

// The node bytes, checksum sealed.
std::vector<uint8_t> BuildNode(const tagNodeSpec& spec);
// The object-header checksum over bytes 8.. of an object.
void Seal(std::vector<uint8_t>& object);

std::vector<uint8_t> OmapKey(uint64_t oid, uint64_t xid);
std::vector<uint8_t> OmapValue(uint32_t flags, uint64_t paddr);
// An index entry's value: the child's id.
std::vector<uint8_t> ChildValue(uint64_t child);

// File-system keys begin with the object id and the record type in the top 4 bits.
std::vector<uint8_t> FsKey(uint64_t oid, uint8_t type, const std::vector<uint8_t>& rest = {});
std::vector<uint8_t> Le64(uint64_t value);

struct tagExtField {
    uint8_t type;
    std::vector<uint8_t> data;
    uint16_t sizeBytes;  // as recorded; may differ from data's length
};
struct tagInodeSpec {
    uint64_t parentId = 1;
    uint64_t privateId = 0;
    uint64_t createNs = 0;
    uint64_t changeNs = 0;
    uint64_t accessNs = 0;
    uint64_t internalFlags = 0;
    uint16_t mode = 0100644;
    uint64_t uncompressedSize = 0;
    std::vector<tagExtField> fields;
};
std::vector<uint8_t> InodeValue(const tagInodeSpec& spec);
std::vector<uint8_t> NameField(const std::string& name);
std::vector<uint8_t> DataStreamField(uint64_t sizeBytes);
std::vector<uint8_t> ExtentValue(uint64_t lengthBytes, uint64_t physicalBlock, uint8_t flags = 0);
std::vector<uint8_t> SiblingValue(uint64_t parentId, const std::string& name);

// File-system records of a leaf.
tagEntry InodeEntry(uint64_t oid, uint64_t parent, uint16_t mode, const std::string& name, uint64_t sizeBytes);
tagEntry ExtentEntry(uint64_t oid, uint64_t logicalBytes, uint64_t lengthBytes, uint64_t physicalBlock);
tagEntry SiblingEntry(uint64_t oid, uint64_t linkId, uint64_t parent, const std::string& name);
// A link of an index node to the child whose first key has object id firstOid.
tagEntry ChildEntry(uint64_t firstOid, uint64_t childOid);

constexpr uint16_t kModeFile = 0100644;
constexpr uint16_t kModeFolder = 040755;
constexpr uint16_t kModeSymlink = 0120777;

// A leaf of a volume's file-system tree (a virtual object, id 1100) of
// nodeBytes, its entries still to add.
tagNodeSpec FsLeafSpec(size_t nodeBytes = kBlockBytes);
// A file-system leaf of four files of fifteen extents each: sixty-four
// entries, whose table of contents runs past the node's first sector.
std::vector<uint8_t> FsLeafOfManyRecords();

}  // namespace apfstest
