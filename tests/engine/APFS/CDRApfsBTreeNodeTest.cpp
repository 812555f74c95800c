/*
 * Checks the node layer that every node kind shares. GetNodeTypeRaw classifies raw node bytes, and
 * GetMinNodeBufferSize and GetSizingBytes size a node from its header and table. The tests also
 * cover the factory and what a node answers before and after ParseAndClearBuffer. Before parsing,
 * keys and values are read straight from the buffer; parsing turns an index node into child links
 * and frees its bytes, while its flags and kind stay. The last test checks the ordering of
 * apfs_keycmp.
 */
#include "APFS/CDRApfsBTreeNode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ApfsNodeBuilder.h"
#include "Common/CDRRefPtr.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

using NodeRef = CDRRefPtr<IDRApfsBTreeNode>;

// Every node here gets a block size of 4096; byteOffset places the bytes so that a physical node's
// block address can be checked against its id.
NodeRef Create(int kind, const std::vector<uint8_t>& bytes, uint64_t byteOffset = 0)
{
    return NodeRef::Adopt(CreateApfsBTreeNode(kind, bytes.data(), 4096, byteOffset, static_cast<int>(bytes.size())));
}

// An object-map index node (fixed entries) at block 40 with children 41 and 42.
tagNodeSpec OmapIndex()
{
    tagNodeSpec spec;
    spec.oid = 40;
    spec.type = kPhysical | kTypeBTreeRoot;
    // A root with fixed entries: each key is an (object id, xid) pair and each value a child
    // block, so OmapKey(300, 1) later reads back as key word 300 and second part 1.
    spec.flags = kFlagRoot | kFlagFixed;
    spec.entries = {{OmapKey(100, 1), ChildValue(41)}, {OmapKey(300, 1), ChildValue(42)}};
    return spec;
}

}  // namespace

TEST(CDRApfsBTreeNode, NodeKindComesFromTypeSubtypeAndFlags)
{
    // block is where the bytes were read, or -1 for none; expected is the node kind, or -1 when
    // the bytes are refused.
    struct Case {
        const char* why;
        uint32_t type;
        uint32_t subtype;
        uint16_t flags;
        int64_t block;
        int expected;
    } const kCases[] = {
        {"file-system leaf", kPhysical | 3, 14, kFlagLeaf, -1, kApfsNodeDir},
        {"file-system index", 3, 14, 0, -1, kApfsNodePlain},
        {"object-map root leaf", kPhysical | 2, 11, kFlagRoot | kFlagLeaf, 7, kApfsNodeMap},
        {"checkpoint-mapping leaf", kPhysical | 3, 12, kFlagLeaf, -1, kApfsNodeCheckPoint},
        {"ephemeral", 0x80000000u | 3, 14, kFlagLeaf, -1, -1},
        {"physical node read at another block", kPhysical | 3, 11, kFlagLeaf, 8, -1},
        {"virtual node read at another block", 3, 14, kFlagLeaf, 8, kApfsNodeDir},
        {"root type without the root flag", kPhysical | 2, 11, kFlagLeaf, -1, -1},
        {"node type with the root flag", kPhysical | 3, 11, kFlagRoot | kFlagLeaf, -1, -1},
        {"unknown subtype", kPhysical | 3, 15, kFlagLeaf, -1, -1},
    };
    // From the cases: block -1 skips the block check. A physical node must have been read at the
    // block equal to its oid 7, while a virtual one may sit anywhere. The ephemeral bit is
    // refused, the root type needs the root flag, the node type must not have it, and only known
    // subtypes are accepted.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagNodeSpec spec;
        spec.oid = 7;
        spec.type = c.type;
        spec.subtype = c.subtype;
        spec.flags = c.flags;
        EXPECT_EQ(CDRApfsBTreeNode::GetNodeTypeRaw(ByteSpan(BuildNode(spec)), c.block), c.expected);
    }
    // Empty bytes are refused.
    EXPECT_EQ(CDRApfsBTreeNode::GetNodeTypeRaw(ByteSpan(), -1), -1);
}

TEST(CDRApfsBTreeNode, MinimumLengthHoldsTheLastValue)
{
    tagNodeSpec spec;
    spec.flags = kFlagLeaf;
    spec.subtype = kSubtypeFsTree;
    // Values are stored back from the end of the value area, 30 bytes and then 50, so the last
    // value's offset is 80.
    spec.entries = {{FsKey(2, 3), std::vector<uint8_t>(30, 1)}, {FsKey(3, 3), std::vector<uint8_t>(50, 1)}};
    // offset 36 writes the 32-bit key count, any other nonzero offset writes a 16-bit word there,
    // and 0 writes nothing; length is how many bytes the span offers.
    struct Case {
        const char* why;
        size_t offset;
        uint32_t value;
        size_t length;
        int expected;
    } const kCases[] = {
        {"last value 80 bytes back", 0, 0, 4096, 81},
        {"no keys", 36, 0, 4096, 0},
        {"negative key count", 36, 0x80000000u, 4096, 0},
        {"more keys than bytes", 36, 5000, 4096, 0},
        {"last value ends exactly at the offered length", 56 + 8 + 4, 4095, 4096, 4096},
        {"last value beyond the offered length", 56 + 8 + 4, 4096, 4096, 0},
        {"table slot beyond the offered length", 36, 600, 4096, 0},
    };
    // The result is one past the last value offset: 80 + 1 = 81. With that offset set to 4095 the
    // answer is 4096, which the span holds, while 4096 would need 4097 and yields 0. Key counts of
    // zero, negative, larger than the bytes, or with table slots past the span, all yield 0.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> node = BuildNode(spec);
        if (c.offset == 36)
            PutLe32(node, 36, c.value);
        else if (c.offset)
            PutLe16(node, c.offset, static_cast<uint16_t>(c.value));
        EXPECT_EQ(CDRApfsBTreeNode::GetMinNodeBufferSize(ByteSpan(node.data(), c.length)), c.expected);
    }
    spec.flags |= kFlagRoot;
    // 81 plus the 40 reserved bytes gives 121.
    EXPECT_EQ(CDRApfsBTreeNode::GetMinNodeBufferSize(ByteSpan(BuildNode(spec))), 121) << "root adds its 40 bytes";
}

// A node is sized from the value offset in its last table entry: a parser
// that has only the node's first bytes learns from the header how far to read.
TEST(CDRApfsBTreeNode, SizingBytesReachTheLastTableEntry)
{
    // Worked sizes: the table starts at 56, a variable slot is 8 bytes with its value offset at
    // bytes 4 and 5, so two keys end at 56 + 8 + 6 = 70. A fixed slot is 4 bytes with its value
    // offset at 2: 56 + 4 + 4 = 64. 64 keys give 56 + 63 × 8 + 6 = 566; 505 keys give 4094; 506
    // would reach 4102, past 4096.
    struct Case {
        const char* why;
        uint16_t flags;
        uint32_t keys;
        size_t length;
        uint64_t expected;
    } const kCases[] = {
        {"two entries of 8 bytes: through the second's value offset", kFlagLeaf, 2, 56, 70},
        {"two fixed entries of 4 bytes", kFlagLeaf | kFlagFixed, 2, 56, 64},
        {"sixty-four entries: past the first sector", kFlagLeaf, 64, 56, 566},
        {"the longest table a node of 4096 bytes holds", kFlagLeaf, 505, 56, 4094},
        {"a table longer than the node may be", kFlagLeaf, 506, 56, 0},
        {"no keys", kFlagLeaf, 0, 56, 0},
        {"a header cut short", kFlagLeaf, 2, 55, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagNodeSpec spec;
        spec.flags = c.flags;
        std::vector<uint8_t> node = BuildNode(spec);
        // Only the key count is rewritten, and the span is cut to length, so the answer has to
        // come from the header's bytes alone.
        PutLe32(node, 36, c.keys);
        EXPECT_EQ(CDRApfsBTreeNode::GetSizingBytes(ByteSpan(node.data(), c.length), 4096), c.expected);
    }
}

TEST(CDRApfsBTreeNode, FactoryMakesTheClassOfTheKind)
{
    const std::vector<uint8_t> bytes = BuildNode(OmapIndex());
    // Kinds 0 to 3 each yield a node over the same bytes.
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        NodeRef node = Create(kind, bytes);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->GetNodeBufferSize(), 4096);
        EXPECT_EQ(node->GetNodeIndex(), 40);
    }
    EXPECT_FALSE(Create(4, bytes));
    EXPECT_FALSE(Create(-1, bytes));
    // 55 bytes is one short of the 56-byte header that the table follows.
    EXPECT_FALSE(Create(0, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 55))) << "shorter than a header";
    EXPECT_EQ(CreateApfsBTreeNode(0, nullptr, 4096, 0, 4096), nullptr);
}

TEST(CDRApfsBTreeNode, IndexNodeTurnsIntoChildLinksAndFreesItsBytes)
{
    // Byte offset 40 * 4096 matches oid 40, which a physical node needs.
    NodeRef node = Create(0, BuildNode(OmapIndex()), 40 * 4096);
    EXPECT_EQ(node->GetBlockAddr(), 40) << "physical: its block is its id";
    EXPECT_EQ(node->GetStorageType(), kPhysical);
    EXPECT_EQ(node->GetNodeType(), kApfsNodePlain);
    EXPECT_EQ(node->GetObjType(), 2);
    int64_t keyWord = 0, second = 0, child = 0;
    // Before parsing, entries are read from the buffer: entry 1 is OmapKey(300, 1) leading to
    // ChildValue(42).
    ASSERT_EQ(node->GetChildId(1, keyWord, second, child), 0);
    EXPECT_EQ(keyWord, 300);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(child, 42);

    // Parsing returns the number of child links kept and releases the bytes, so the answers that
    // depended on the buffer become null, 0 or -1.
    EXPECT_EQ(node->ParseAndClearBuffer(), 2);
    EXPECT_EQ(node->GetNodeBuffer(), nullptr);
    EXPECT_EQ(node->GetNodeBufferSize(), 0);
    EXPECT_EQ(node->GetKeyStart(), -1);
    EXPECT_EQ(node->GetObjType(), 0);
    EXPECT_TRUE(node->IsRoot()) << "flags are kept after the bytes go";
    EXPECT_TRUE(node->IsFixSize());
    EXPECT_FALSE(node->IsLeafNode());
    EXPECT_EQ(node->GetNodeType(), kApfsNodePlain) << "kind is kept after the bytes go";
    int64_t keyId = 0;
    // Child links now come from the parsed copy, in entry order.
    ASSERT_EQ(node->GetChildNode(0, keyId, child), 0);
    EXPECT_EQ(keyId, 100);
    EXPECT_EQ(child, 41);
    EXPECT_EQ(node->GetChildNode(2, keyId, child), -1);
    EXPECT_EQ(node->ParseAndClearBuffer(), 2) << "a second parse answers the count";
}

TEST(CDRApfsBTreeNode, IndexEntriesNeedAWholeKeyWordAndChildId)
{
    tagNodeSpec spec;
    spec.oid = 50;
    spec.subtype = kSubtypeFsTree;
    spec.flags = 0;
    spec.entries = {{FsKey(16, 3), ChildValue(1030)},
                    {std::vector<uint8_t>(4, 1), ChildValue(1031)},  // key too short for its word
                    {FsKey(20, 3), std::vector<uint8_t>(4, 1)},      // value too short for an id
                    {FsKey(24, 3), ChildValue(1032)}};
    NodeRef node = Create(0, BuildNode(spec));
    // second starts at -5 so that the test sees it reset to 0.
    int64_t keyWord = 0, second = -5, child = 0;
    EXPECT_EQ(node->GetChildId(1, keyWord, second, child), -1);
    EXPECT_EQ(node->GetChildId(2, keyWord, second, child), -1);
    ASSERT_EQ(node->GetChildId(0, keyWord, second, child), 0);
    EXPECT_EQ(second, 0) << "an 8-byte key has no second part";
    // Two of the four entries survive parsing, since the short key and the short value are
    // dropped, so link 1 is the fourth entry.
    ASSERT_EQ(node->ParseAndClearBuffer(), 2);
    int64_t keyId = 0;
    node->GetChildNode(1, keyId, child);
    EXPECT_EQ(keyId, 24) << "the record type is not part of the object id";
    EXPECT_EQ(child, 1032);
}

TEST(CDRApfsBTreeNode, KeysAndValuesAreHandedOutOnlyInsideTheNode)
{
    tagNodeSpec spec;
    spec.subtype = kSubtypeFsTree;
    spec.flags = kFlagLeaf;
    // One value of 92 bytes in a non-root leaf, which has no 40-byte tail, so the value ends at
    // byte 4096.
    spec.entries = {{FsKey(2, 3), std::vector<uint8_t>(92, 7)}};
    std::vector<uint8_t> bytes = BuildNode(spec);
    NodeRef good = Create(1, bytes);
    const apfs_key_header* key = nullptr;
    const void* value = nullptr;
    int length = 0, offset = 0;
    ASSERT_EQ(good->GetKeyFromBuffer(0, key, length), 8);
    EXPECT_EQ(good->GetObjID(key), 2);
    EXPECT_EQ(good->GetObjType(key), 3);
    EXPECT_EQ(good->GetValueFromBuffer(0, value, length), 92);
    // GetLocateData gives the value's offset within the node: 4096 - 92 = 4004.
    EXPECT_EQ(good->GetLocateData(0, offset, length), 92);
    EXPECT_EQ(offset, 4096 - 92);
    EXPECT_EQ(good->GetKeyFromBuffer(1, key, length), -1);
    EXPECT_EQ(good->GetObjID(nullptr), -1);

    PutLe16(bytes, TableSlotOffset(spec, 0) + 6, 93);  // the value runs past the node
    NodeRef bad = Create(1, bytes);
    // A value running past the node yields length 0 from GetLocateData and -1 from
    // GetValueFromBuffer.
    EXPECT_EQ(bad->GetLocateData(0, offset, length), 0);
    EXPECT_EQ(bad->GetValueFromBuffer(0, value, length), -1);
}

TEST(CDRApfsBTreeNode, ParentIsHeldAndNamed)
{
    NodeRef parent = Create(0, BuildNode(OmapIndex()));
    NodeRef child = Create(0, BuildNode(OmapIndex()));
    // A null parent is refused and leaves no parent index.
    EXPECT_EQ(child->SetParentNode(nullptr), -1);
    EXPECT_EQ(child->GetParentIndex(), -1);
    EXPECT_EQ(child->SetParentNode(parent.Get()), 0);
    EXPECT_EQ(child->GetParentIndex(), 40);
    // Setting the same parent again still succeeds.
    EXPECT_EQ(child->SetParentNode(parent.Get()), 0);
    // Adopted, so the reference GetParentNode returns is released along with held.
    NodeRef held = NodeRef::Adopt(child->GetParentNode());
    EXPECT_EQ(held.Get(), parent.Get());
}

TEST(CDRApfsBTreeNode, AnswersItsInterfaces)
{
    NodeRef node = Create(2, BuildNode(OmapIndex()));
    EXPECT_EQ(node->GetInterface(kIDRApfsBTreeNodeInterface), static_cast<void*>(node.Get()));
    EXPECT_NE(node->GetInterface(kIDRReferenceInterface), nullptr);
    EXPECT_EQ(node->GetInterface("IDRApfsBTreeInterface"), nullptr);
    EXPECT_EQ(node->GetInterface(nullptr), nullptr);
}

TEST(ApfsKeyCompare, OrdersByIdThenTypeThenSecondThenName)
{
    // apfs_find_key fields in order: object id, second part, name, record type. The type is
    // compared before the second part, as the second case shows: type 9 against 3 decides although
    // 0 is less than 5.
    struct Case {
        const char* why;
        apfs_find_key a;
        apfs_find_key b;
        int expected;
    } const kCases[] = {
        {"smaller object id", {1, 9, nullptr, 9}, {2, 0, nullptr, 0}, -1},
        {"larger record type", {1, 0, nullptr, 9}, {1, 5, nullptr, 3}, 1},
        {"second part unsigned", {1, ~0ull, nullptr, 3}, {1, 1, nullptr, 3}, 1},
        {"names decide", {1, 0, "a", 3}, {1, 0, "b", 3}, -1},
        {"a missing name is equal", {1, 0, "a", 3}, {1, 0, nullptr, 3}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(apfs_keycmp(&c.a, &c.b), c.expected);
    }
}
