/*
 * Tests the view over an APFS B-tree node. Check names the first size rule a buffer breaks, and
 * From gives a view only when Check passes. Key, Value and EntryCount locate entries through the
 * table that follows the 56-byte header. BuildNode lays out a node from a spec, and the cases then
 * patch single table slots or header words. They show that each located key and value stays
 * between the key start and the value end, and that a root's value end sits 40 bytes before the
 * node's end.
 */
#include "APFS/CDRApfsNodeView.h"

#include <gtest/gtest.h>

#include "ApfsNodeBuilder.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

// A variable-size leaf of two entries: keys 8 and 12 bytes, values 20 and 4.
tagNodeSpec TwoEntryLeaf(uint16_t extraFlags = 0)
{
    tagNodeSpec spec;
    spec.subtype = kSubtypeFsTree;
    spec.flags = kFlagLeaf | extraFlags;
    // The object type follows the root flag, so a node with kFlagRoot is also typed as a root.
    spec.type = kPhysical | ((extraFlags & kFlagRoot) ? kTypeBTreeRoot : kTypeBTreeNode);
    spec.entries = {{std::vector<uint8_t>(8, 0xA1), std::vector<uint8_t>(20, 0xB1)},
                    {std::vector<uint8_t>(12, 0xA2), std::vector<uint8_t>(4, 0xB2)}};
    return spec;
}

}  // namespace

TEST(CDRApfsNodeView, CheckNamesTheRuleBroken)
{
    std::vector<uint8_t> root = BuildNode(TwoEntryLeaf(kFlagRoot));
    struct Case {
        const char* why;
        size_t length;
        eApfsNodeCheck expected;
    } const kCases[] = {
        {"whole node", root.size(), eApfsNodeCheck::Ok},
        {"header cut", 55, eApfsNodeCheck::TooShort},
        {"root without room for its tree information", 95, eApfsNodeCheck::NoRoomForRootInfo},
        {"root just holding header and tree information", 96, eApfsNodeCheck::Ok},
    };
    // Worked sizes: 55 is one byte short of the 56-byte header. A root needs 56 + 40 = 96 bytes
    // for its header and tree information, so 95 fails and 96 passes even though its entries are
    // cut off.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CDRApfsNodeView::Check(ByteSpan(root.data(), c.length)), c.expected);
        EXPECT_EQ(CDRApfsNodeView::From(ByteSpan(root.data(), c.length)).has_value(), c.expected == eApfsNodeCheck::Ok);
    }
}

TEST(CDRApfsNodeView, LocatesKeysForwardAndValuesBackward)
{
    for (uint16_t flags : {uint16_t(0), kFlagRoot}) {
        SCOPED_TRACE(flags ? "root: values end before the tree information" : "plain node");
        const std::vector<uint8_t> node = BuildNode(TwoEntryLeaf(flags));
        const std::optional<CDRApfsNodeView> view = CDRApfsNodeView::From(ByteSpan(node));
        ASSERT_TRUE(view);
        // A root's values end 40 bytes early, before the tree information.
        const uint64_t end = node.size() - (flags ? 40 : 0);
        // Keys start after the 56-byte header and a 16-byte table of two 8-byte slots, and key 1
        // follows key 0's 8 bytes.
        EXPECT_EQ(view->KeyStart(), 56u + 16);
        EXPECT_EQ(view->EntryCount(), 2u);
        ASSERT_TRUE(view->Key(1));
        EXPECT_EQ(view->Key(1)->offset, 56u + 16 + 8);
        EXPECT_EQ(view->Key(1)->length, 12u);
        ASSERT_TRUE(view->Value(0));
        // Value offsets count back from the value end: value 0 takes the last 20 bytes, and value
        // 1 takes the 4 bytes before them, at end - 24.
        EXPECT_EQ(view->Value(0)->offset, end - 20);
        ASSERT_TRUE(view->Value(1));
        EXPECT_EQ(view->Value(1)->offset, end - 24);
        EXPECT_EQ(node[view->Value(1)->offset], 0xB2);
        EXPECT_FALSE(view->Key(2));
    }
}

TEST(CDRApfsNodeView, FixedEntriesHaveImpliedLengths)
{
    tagNodeSpec leaf;
    leaf.entries = {{OmapKey(5, 1), OmapValue(0, 77)}};
    const std::vector<uint8_t> leafBytes = BuildNode(leaf);
    const std::optional<CDRApfsNodeView> leafView = CDRApfsNodeView::From(ByteSpan(leafBytes));
    ASSERT_TRUE(leafView && leafView->Value(0));
    // These entries have no lengths in their table slots, so the view supplies 16 for key and
    // value. In the index node below, the child value is 8 bytes.
    EXPECT_EQ(leafView->Key(0)->length, 16u);
    EXPECT_EQ(leafView->Value(0)->length, 16u);

    tagNodeSpec index;
    index.flags = kFlagFixed;
    index.entries = {{OmapKey(5, 1), ChildValue(77)}};
    const std::vector<uint8_t> indexBytes = BuildNode(index);
    const std::optional<CDRApfsNodeView> indexView = CDRApfsNodeView::From(ByteSpan(indexBytes));
    ASSERT_TRUE(indexView && indexView->Value(0));
    EXPECT_EQ(indexView->Value(0)->length, 8u);
}

// Every key and value must lie between the key start and the value end.
TEST(CDRApfsNodeView, RefusesEntriesOutsideTheNode)
{
    const tagNodeSpec spec = TwoEntryLeaf();
    // Byte offset of entry 0's table slot. Going by the case labels, the slot holds key offset,
    // key length, value offset and value length as 16-bit words at +0, +2, +4 and +6.
    const size_t slot = TableSlotOffset(spec, 0);
    struct Case {
        const char* why;
        size_t offset;
        uint16_t value;
        bool keyOk;
        bool valueOk;
    } const kCases[] = {
        {"key offset past the node", slot, 0xFFF0, false, true},
        {"key length past the node", slot + 2, 0xFFFF, false, true},
        {"key of length 0", slot + 2, 0, false, true},
        {"value offset before the key start", slot + 4, 4096, true, false},
        {"value offset 0xFFFF (no value)", slot + 4, 0xFFFF, true, false},
        {"value that runs past the node", slot + 6, 21, true, false},
        {"value of length 0", slot + 6, 0, true, false},
        {"table moved past the node", 40, 0xFFFF, false, false},
    };
    // Worked values: value 0 sits 20 bytes from the end, so a length of 21 reaches one byte past
    // the node. An offset of 4096 counts back to byte 0, which is before the key start. Each case
    // breaks only one side, so the other side must still be found.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> node = BuildNode(spec);
        PutLe16(node, c.offset, c.value);
        const std::optional<CDRApfsNodeView> view = CDRApfsNodeView::From(ByteSpan(node));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->Key(0).has_value(), c.keyOk);
        EXPECT_EQ(view->Value(0).has_value(), c.valueOk);
    }
}

TEST(CDRApfsNodeView, ValueOfARootMayNotReachIntoTheTreeInformation)
{
    const tagNodeSpec spec = TwoEntryLeaf(kFlagRoot);
    std::vector<uint8_t> node = BuildNode(spec);
    PutLe16(node, TableSlotOffset(spec, 0) + 6, 21);  // one byte into the tree information
    EXPECT_FALSE(CDRApfsNodeView::From(ByteSpan(node))->Value(0));
}

TEST(CDRApfsNodeView, EntryCountReadsTheWholeTableButStaysInsideTheNode)
{
    tagNodeSpec spec = TwoEntryLeaf();
    // Three slots past the two live entries make the table five slots long.
    spec.extraSlots = 3;
    struct Case {
        const char* why;
        int32_t keyCount;
        uint64_t expected;
    } const kCases[] = {
        {"count below the table: removed entries are read too", 2, 5},
        {"negative count: the table decides", -7, 5},
        {"count above the table but inside the node", 100, 100},
        {"count far past the node: what fits from the table start", 0x7FFFFFFF, (4096 - 56) / 8},
    };
    // Worked counts: 2 and -7 both give the table's 5 slots. A count of 100 stands because 100
    // slots of 8 bytes fit in the 4096-byte node. 0x7FFFFFFF is cut to (4096 - 56) / 8 = 505, the
    // number of slots that fit after the header.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> node = BuildNode(spec);
        // The key count word at byte 36 of the header is written as a signed 32-bit value, so
        // negative counts can be tested.
        PutLe32(node, 36, static_cast<uint32_t>(c.keyCount));
        EXPECT_EQ(CDRApfsNodeView::From(ByteSpan(node))->EntryCount(), c.expected);
    }
}
