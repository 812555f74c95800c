/*
 * Checks CDRExFatFdt, which reads a buffer of 32-byte exFAT directory entries. A strict and a
 * lenient classifier judge whether a block looks like a directory, and GetExFatFDT decodes the
 * entry set at an index into an IDRFileInfo record. The strict classifier also hands the type of a
 * set left open at the block's end to the next call and raises the highest first cluster seen.
 * Further tests cover the 512-byte minimum, buffers that are copied, taken over or swapped, and
 * the conversion of exFAT timestamps. ExfatEntries appends entries to a block.
 */
#include "FileSystemCommon/CDRExFatFdt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "ExfatEntries.h"
#include "FileInfo/IDRFileInfo.h"
#include "PutBytes.h"

namespace NORV {
namespace {

namespace E = ExfatEntries;
using Block = std::vector<uint8_t>;

// One cluster's first 512 bytes: what was built, then free entries.
Block Padded(Block block)
{
    // Only grows: a block already past 512 bytes keeps its length, and the added zeros read as
    // free entries.
    block.resize(std::max<size_t>(block.size(), 512), 0);
    return block;
}

Block Of(const std::function<void(Block&)>& build)
{
    Block block;
    build(block);
    return Padded(block);
}

struct ClassifierCase {
    const char* why;
    std::function<void(Block&)> build;
    // The type of the entry just before this block, for a set begun in the previous cluster; 0 for
    // none.
    int previousType;
    int strict;   // valid from IsExFatDir
    int lenient;  // valid from IsExFatDirCluser
};

TEST(CDRExFatFdtTest, ClassifiersJudgeBlocks)
{
    // clang-format off
    const ClassifierCase kCases[] = {
        {"a block whose first entry is free", [](Block&) {}, 0, 0, 0},
        {"a root directory: label, bitmap, up-case, then a set",
         [](Block& b) {
             E::Label(b, 0x83, "DISK", 4);
             E::Table(b, 0x81, 2, 13);
             E::Table(b, 0x82, 3, 5836);
             E::Set(b, false, 0x20, 3, 9, 10, 10, "a.txt");
         },
         0, 1, 1},
        {"a bitmap entry at position 3",
         [](Block& b) {
             E::Label(b, 0x83, "DISK", 4);
             E::Table(b, 0x81, 2, 13);
             E::Table(b, 0x82, 3, 5836);
             E::Table(b, 0x81, 2, 13);
         },
         0, 0, 1},
        {"a set with two name entries, then the end",
         [](Block& b) {
             E::File(b, 0x85, 0x20);
             E::Stream(b, 0xC0, 1, 20, 9, 100, 100);
             E::Name(b, 0xC1, "twenty-characters-ab");
         },
         0, 1, 1},
        {"ten deleted labels in a row",
         [](Block& b) {
             for (int i = 0; i < 10; ++i) E::Label(b, 0x03, "OLD", 3);
         },
         0, 0, 1},
        {"a stream extension with a non-zero reserved byte",
         [](Block& b) {
             E::Set(b, false, 0x20, 1, 9, 10, 10, "a.txt");
             // Byte 2 of the second 32-byte entry, the stream extension's reserved byte.
             b[32 + 2] = 1;
         },
         0, 0, 1},
        {"file attributes above the defined bits",
         [](Block& b) { E::Set(b, false, 0x40, 1, 9, 10, 10, "a.txt"); }, 0, 0, 1},
        {"a foreign entry type after a set",
         [](Block& b) {
             E::Set(b, false, 0x20, 1, 9, 10, 10, "a.txt");
             E::Bare(b, 0x84);
         },
         0, 0, 0},
        {"a set broken off by a foreign entry: the lenient test passes over the entry after a break",
         [](Block& b) {
             E::File(b, 0x85, 0x20);
             E::Stream(b, 0xC0, 1, 5, 9, 10, 10);
             E::Bare(b, 0x84);
         },
         0, 0, 1},
        {"a lone free entry between two sets",
         [](Block& b) {
             E::Set(b, false, 0x20, 1, 9, 10, 10, "a.txt");
             E::Bare(b, 0x00);
             E::Set(b, false, 0x20, 1, 9, 10, 10, "b.txt");
         },
         0, 0, 0},
        {"a deleted set", [](Block& b) { E::Set(b, true, 0x20, 3, 9, 10, 10, "gone.txt"); }, 0, 1, 1},
        {"the name entries of a set that began in the previous cluster",
         [](Block& b) {
             E::Name(b, 0xC1, "continued-name-of-a-file");
             E::Set(b, false, 0x20, 1, 9, 10, 10, "b.txt");
         },
         0xC0, 1, 1},
        {"name entries with no set before them", [](Block& b) { E::Name(b, 0xC1, "orphan"); }, 0, 0, 1},
        {"sixteen entries of sets without an end",
         [](Block& b) {
             // Five three-entry sets plus a lone file entry fill all 16 entries of 512 bytes, so
             // the block ends inside a set with no free entry after it.
             for (int i = 0; i < 5; ++i) E::Set(b, false, 0x20, 1, 9, 10, 10, "f.txt");
             E::File(b, 0x85, 0x20);
         },
         0, 1, 1},
    };
    // clang-format on
    for (const ClassifierCase& c : kCases) {
        SCOPED_TRACE(c.why);
        Block block = Of(c.build);
        // Neither copied nor taken over; one object serves both classifiers.
        CDRExFatFdt fdt(block.data(), static_cast<int>(block.size()), false, false);
        int valid = -1;
        int previous = c.previousType;
        unsigned long long highest = 0;
        // The strict classifier takes previous and highest by reference and may change both, so
        // each case starts them afresh.
        ASSERT_EQ(fdt.IsExFatDir(valid, previous, highest), 0);
        EXPECT_EQ(valid, c.strict) << "strict";
        ASSERT_EQ(fdt.IsExFatDirCluser(valid, 0, c.previousType), 0);
        EXPECT_EQ(valid, c.lenient) << "lenient";
    }
}

TEST(CDRExFatFdtTest, StrictClassifierChainsClustersAndRaisesHighestCluster)
{
    Block block;
    // First clusters 77 and 41: highest starts at 5 and ends at the larger, 77.
    E::Set(block, false, 0x20, 1, 77, 10, 10, "a.txt");
    E::Set(block, false, 0x20, 1, 41, 10, 10, "b.txt");
    block = Padded(block);
    CDRExFatFdt fdt(block.data(), static_cast<int>(block.size()), true, false);
    int valid = 0;
    int previous = 0;
    unsigned long long highest = 5;
    ASSERT_EQ(fdt.IsExFatDir(valid, previous, highest), 0);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(highest, 77u);
    EXPECT_EQ(previous, 0) << "the end of the folder starts the next cluster afresh";

    Block full;
    for (int i = 0; i < 5; ++i) E::Set(full, false, 0x20, 1, 9, 10, 10, "f.txt");
    // This block is exactly 512 bytes and ends on a file entry whose set goes on, so previous
    // comes back as 0x85 rather than 0.
    E::File(full, 0x85, 0x20);
    CDRExFatFdt cut(full.data(), static_cast<int>(full.size()), false, false);
    previous = 0;
    ASSERT_EQ(cut.IsExFatDir(valid, previous, highest), 0);
    EXPECT_EQ(previous, 0x85) << "the set goes on in the next cluster";
}

TEST(CDRExFatFdtTest, ClassifiersNeedFiveHundredTwelveBytes)
{
    // 480 bytes is 15 entries, short of the 512 both classifiers need; they return -1, as does a
    // null buffer.
    Block block(480, 0);
    CDRExFatFdt shortBlock(block.data(), static_cast<int>(block.size()), false, false);
    CDRExFatFdt none(nullptr, 512, false, false);
    int valid = 7;
    int previous = 0;
    unsigned long long highest = 0;
    EXPECT_EQ(shortBlock.IsExFatDir(valid, previous, highest), -1);
    EXPECT_EQ(shortBlock.IsExFatDirCluser(valid, 0, 0), -1);
    EXPECT_EQ(none.IsExFatDir(valid, previous, highest), -1);
}

CDRRefPtr<IDRFileInfo> NewRecord() { return CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(0)); }

std::string NameOf(IDRFileInfo& record)
{
    char name[600] = {};
    record.GetFileName(name, sizeof(name));
    return name;
}

TEST(CDRExFatFdtTest, DecodesAFolderSet)
{
    Block block;
    E::File(block, 0x85, 0x10);
    E::Stream(block, 0xC0, 0x03, 4, 9, 0, 0);
    E::Name(block, 0xC1, "docs");
    E::Bare(block, 0x00);
    CDRExFatFdt fdt(block.data(), static_cast<int>(block.size()), false, false);
    CDRRefPtr<IDRFileInfo> record = NewRecord();
    // Returns 3, the entries consumed: file, stream extension and one name.
    EXPECT_EQ(fdt.GetExFatFDT(0, record.Get()), 3);
    // 0x10 in the file entry makes a folder, and the stream's cluster 9 becomes both position and
    // index.
    EXPECT_EQ(record->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFolder));
    EXPECT_EQ(NameOf(*record), "docs");
    EXPECT_EQ(record->GetFilePosition(), 9u);
    EXPECT_EQ(record->GetFileIndex(), 9u);
    EXPECT_EQ(record->GetFilePositionType(), 1u);
    EXPECT_EQ(record->GetFileAttr(), 3u) << "the stream's flags replace the attributes";
    EXPECT_EQ(record->GetFileSize(), 0u);
    EXPECT_EQ(record->GetIsFileDeleted(), 0u);
}

struct SetCase {
    const char* why;
    std::function<void(Block&)> build;
    int index;
    int result;
    const char* name;
    unsigned long long size;
    unsigned long long deleted;  // IsFileDeleted and IsOriginDeleted
};

TEST(CDRExFatFdtTest, DecodesEntrySets)
{
    const std::string longName = "a-name-of-twenty-six-chars";
    // The result counts entries consumed from index. A set with one name takes 3, and a
    // 26-character name needs two name entries, so 4. From index 1, the stream and name of x.txt
    // are passed over before y.txt's three entries, 5 in all. Bitmap, up-case and label entries
    // take one each and get fixed names, and the label's size is 0.
    const SetCase kCases[] = {
        {"a deleted set keeps its name and size",
         [](Block& b) {
             E::Set(b, true, 0x20, 1, 7, 1234, 1234, "gone.txt");
             E::Set(b, false, 0x20, 1, 8, 5, 5, "next.txt");
         },
         0, 3, "gone.txt", 1234, 1},
        {"the size is the valid data length, not the allocated length",
         [](Block& b) { E::Set(b, false, 0x20, 3, 7, 700, 4096, "short.bin"); }, 0, 3, "short.bin", 700, 0},
        {"a name over two entries",
         [&](Block& b) {
             E::Set(b, false, 0x20, 1, 7, 10, 10, longName);
             E::Bare(b, 0x00);
         },
         0, 4, longName.c_str(), 10, 0},
        {"a set decoded from its second position on: the stream is passed over",
         [](Block& b) {
             E::Set(b, false, 0x20, 1, 7, 10, 10, "x.txt");
             E::Set(b, false, 0x20, 1, 8, 20, 20, "y.txt");
         },
         1, 5, "y.txt", 20, 0},
        {"the allocation bitmap", [](Block& b) { E::Table(b, 0x81, 2, 13); }, 0, 1, "Bit Map File", 13, 0},
        {"a deleted up-case table", [](Block& b) { E::Table(b, 0x02, 3, 5836); }, 0, 1, "CHAR Map File", 5836, 1},
        {"a volume label", [](Block& b) { E::Label(b, 0x83, "DISK", 4); }, 0, 1, "Volume", 0, 0},
    };
    for (const SetCase& c : kCases) {
        SCOPED_TRACE(c.why);
        Block block;
        c.build(block);
        CDRExFatFdt fdt(block.data(), static_cast<int>(block.size()), true, false);
        CDRRefPtr<IDRFileInfo> record = NewRecord();
        EXPECT_EQ(fdt.GetExFatFDT(c.index, record.Get()), c.result);
        EXPECT_EQ(NameOf(*record), c.name);
        EXPECT_EQ(record->GetFileSize(), c.size);
        EXPECT_EQ(record->GetIsFileDeleted(), c.deleted);
        EXPECT_EQ(record->GetIsOriginDeleted(), c.deleted);
    }
}

TEST(CDRExFatFdtTest, ASetCutByTheEndOfTheBlockKeepsWhatItHas)
{
    // The cluster ends after the first of two name entries: the caller
    // reads on in the next cluster.
    Block block;
    E::File(block, 0x85, 0x20);
    E::Stream(block, 0xC0, 1, 26, 7, 10, 10);
    E::Name(block, 0xC1, "a-name-of-twenty-six-chars");
    // Drops the second name entry, so only the first 15 characters of the name remain.
    block.resize(block.size() - 32);
    CDRExFatFdt fdt(block.data(), static_cast<int>(block.size()), false, false);
    CDRRefPtr<IDRFileInfo> record = NewRecord();
    // Set beforehand to show that decoding a cut-off set leaves it alone.
    record->SetIsOriginDeleted(1);
    EXPECT_EQ(fdt.GetExFatFDT(0, record.Get()), 3);
    EXPECT_EQ(NameOf(*record), "a-name-of-twent");
    EXPECT_EQ(record->GetIsOriginDeleted(), 1u) << "left alone for a set that goes on";
}

TEST(CDRExFatFdtTest, RefusesWhatIsNoSet)
{
    Block block;
    E::File(block, 0x85, 0x20);
    E::Bare(block, 0x84);
    E::Bare(block, 0x00);
    CDRExFatFdt fdt(block.data(), static_cast<int>(block.size()), false, false);
    CDRRefPtr<IDRFileInfo> record = NewRecord();
    // A refused set must leave the record's name as it was.
    record->SetFileName("before", 0);
    EXPECT_EQ(fdt.GetExFatFDT(0, record.Get()), -1) << "a foreign entry inside the set";
    EXPECT_EQ(NameOf(*record), "before");
    EXPECT_EQ(fdt.GetExFatFDT(2, record.Get()), -1) << "a free entry";
    // The block holds three entries, so index 3 lies past it.
    EXPECT_EQ(fdt.GetExFatFDT(3, record.Get()), -1) << "past the block";
    EXPECT_EQ(fdt.GetExFatFDT(-1, record.Get()), -1);
    EXPECT_EQ(fdt.GetExFatFDT(0, nullptr), -1);
}

TEST(CDRExFatFdtTest, BuffersAreCopiedOrTakenOver)
{
    Block source;
    E::Set(source, false, 0x20, 1, 7, 10, 10, "a.txt");
    uint8_t* given = new uint8_t[source.size()];
    std::copy(source.begin(), source.end(), given);
    CDRExFatFdt owner(given, static_cast<int>(source.size()), false, true);  // frees `given`
    CDRRefPtr<IDRFileInfo> record = NewRecord();
    EXPECT_EQ(owner.GetExFatFDT(0, record.Get()), 3);

    // The third argument copies the buffer, so zeroing source afterwards does not change what is
    // read.
    CDRExFatFdt copier(source.data(), static_cast<int>(source.size()), true, false);
    source.assign(source.size(), 0);  // the copy is what is read
    EXPECT_EQ(copier.GetExFatFDT(0, record.Get()), 3);
    EXPECT_EQ(NameOf(*record), "a.txt");

    Block other;
    E::Set(other, false, 0x20, 1, 8, 10, 10, "b.txt");
    // ChangeBuffer swaps in other without copying or taking it over, so other must live through
    // the read below.
    EXPECT_EQ(copier.ChangeBuffer(other.data(), static_cast<int>(other.size()), false, false), 0);
    EXPECT_EQ(copier.GetExFatFDT(0, record.Get()), 3);
    EXPECT_EQ(NameOf(*record), "b.txt");
}

TEST(CDRExFatFdtTest, StampsBecomeEngineTime)
{
    Block entry(32, 0);
    // 1 January 2025, 00:00:00: year field 45, month 1, day 1.
    PutLe32(entry, 12, (45u << 25) | (1u << 21) | (1u << 16));
    // Engine time counts 100-ns ticks with the 11644473600-second offset seen below. Here that
    // gives 13380163200 seconds times 10^7.
    EXPECT_EQ(GetExFatModTime(entry.data()), 133801632000000000LL);
    // 31 December 2000, 23:59:58.
    PutLe32(entry, 8, (20u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
    EXPECT_EQ(GetExFatCreateTime(entry.data()), (978307198LL + 11644473600LL) * 10000000LL);
    // The access stamp's bytes are still zero, and day 0 makes it invalid.
    EXPECT_EQ(GetExFatAccessTime(entry.data()), -1) << "an all-zero stamp has day 0";
    EXPECT_EQ(GetExFatModTime(nullptr), -1);
}

}  // namespace
}  // namespace NORV
