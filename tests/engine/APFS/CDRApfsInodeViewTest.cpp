/*
 * Tests the view over an APFS inode record value. Check and From accept only values that hold the
 * whole fixed part, where 91 bytes is too short. The accessors read the fixed fields, and Extras
 * walks the extended fields after them to pull out a name and a data stream size. InodeValue from
 * the test builder lays out each value from a spec, and the cases shape or patch the field list to
 * show where the walk stops.
 */
#include "APFS/CDRApfsInodeView.h"

#include <gtest/gtest.h>

#include "ApfsNodeBuilder.h"
#include "PutBytes.h"

using namespace NORV;
using namespace apfstest;

namespace {

// Builds a type-4 extended field around NameField's bytes and declares its size as the data
// length. Extras reads this type as the name.
tagExtField Name(const std::string& name)
{
    std::vector<uint8_t> data = NameField(name);
    return {4, data, static_cast<uint16_t>(data.size())};
}

// Does the same for type 8 around DataStreamField, which is the field Extras reads the stream size
// from.
tagExtField Stream(uint64_t sizeBytes)
{
    std::vector<uint8_t> data = DataStreamField(sizeBytes);
    return {8, data, static_cast<uint16_t>(data.size())};
}

}  // namespace

TEST(CDRApfsInodeView, CheckNeedsTheFixedFields)
{
    const std::vector<uint8_t> value = InodeValue({});
    EXPECT_EQ(CDRApfsInodeView::Check(ByteSpan(value)), eApfsInodeCheck::Ok);
    // The value is one byte short of what Check requires, so From gives no view either.
    EXPECT_EQ(CDRApfsInodeView::Check(ByteSpan(value.data(), 91)), eApfsInodeCheck::TooShort);
    EXPECT_FALSE(CDRApfsInodeView::From(ByteSpan(value.data(), 91)));
}

TEST(CDRApfsInodeView, ReadsTheFixedFields)
{
    tagInodeSpec spec;
    spec.parentId = 2;
    spec.privateId = 17;
    spec.createNs = 1000;
    spec.mode = 0xA1ED;  // a link with mode bits: negative as a 16-bit value
    spec.uncompressedSize = 4242;
    const std::vector<uint8_t> value = InodeValue(spec);
    const std::optional<CDRApfsInodeView> inode = CDRApfsInodeView::From(ByteSpan(value));
    ASSERT_TRUE(inode);
    EXPECT_EQ(inode->ParentId(), 2u);
    EXPECT_EQ(inode->PrivateId(), 17u);
    EXPECT_EQ(inode->CreateTimeNs(), 1000u);
    EXPECT_EQ(inode->Mode(), static_cast<int16_t>(0xA1ED));
    EXPECT_EQ(inode->UncompressedSize(), 4242u);
    // With no extended fields, both extras stay empty.
    EXPECT_FALSE(inode->Extras().name);
    EXPECT_FALSE(inode->Extras().streamSizeBytes);
}

TEST(CDRApfsInodeView, ExtendedFieldsGiveNameAndStreamSize)
{
    // The third member of each tagExtField is its declared size. Some cases set it apart from the
    // data length to test how the walk is bounded.
    struct Case {
        const char* why;
        std::vector<tagExtField> fields;
        const char* name;    // null: no name
        int64_t streamSize;  // -1: none
    } const kCases[] = {
        {"name then data stream", {Name("report.txt"), Stream(123456)}, "report.txt", 123456},
        {"data stream first, odd-sized name after it", {Stream(9), Name("abcdefghi")}, "abcdefghi", 9},
        {"name without terminating zero ends at its size", {{4, {'a', 'b', 'c'}, 3}}, "abc", -1},
        {"name stops at its first zero", {{4, {'a', 0, 'c', 0}, 4}}, "a", -1},
        {"data stream too short for its size word", {{8, {1, 2, 3, 4}, 4}}, nullptr, -1},
        {"unknown field passed over", {{13, std::vector<uint8_t>(12, 9), 12}, Name("x")}, "x", -1},
        {"size past the data left stops the walk, keeping what came before",
         {Name("kept"), {8, DataStreamField(5), 0xFFFF}},
         "kept",
         -1},
        {"size past the data left before anything", {{4, NameField("lost"), 0x8000}, Stream(1)}, nullptr, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagInodeSpec spec;
        spec.fields = c.fields;
        const std::vector<uint8_t> value = InodeValue(spec);
        // From is dereferenced without a check because every case keeps the fixed part whole; only
        // the field list changes.
        const tagApfsInodeExtras extras = CDRApfsInodeView::From(ByteSpan(value))->Extras();
        EXPECT_EQ(extras.name.has_value(), c.name != nullptr);
        // Compared only when both sides are present, so a missing name fails the has_value check
        // once rather than twice.
        if (c.name && extras.name) {
            EXPECT_EQ(*extras.name, c.name);
        }
        EXPECT_EQ(extras.streamSizeBytes.has_value(), c.streamSize >= 0);
        if (c.streamSize >= 0 && extras.streamSizeBytes) {
            EXPECT_EQ(*extras.streamSizeBytes, static_cast<uint64_t>(c.streamSize));
        }
    }
}

TEST(CDRApfsInodeView, FieldCountIsUnsignedAndBoundedByTheValue)
{
    tagInodeSpec spec;
    spec.fields = {Name("ok")};
    struct Case {
        const char* why;
        uint16_t count;
    } const kCases[] = {
        {"count with the sign bit set: no fields, not a walk backwards", 0x8001},
        {"more headers than the value holds", 0xFFFF},
        {"headers filling the value leave no data", 5},
        {"no fields", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> value = InodeValue(spec);
        // Overwrites the 16-bit field count at byte 92 of a value built with one name field. In
        // every case the name must not be read.
        PutLe16(value, 92, c.count);
        EXPECT_FALSE(CDRApfsInodeView::From(ByteSpan(value))->Extras().name);
    }
}
