/*
 * Exercises CDRFat32Fdt, which decodes FAT32 directory entries from a byte buffer into IDRFileInfo
 * records and classifies directory clusters. It also covers the free functions that turn FAT date
 * and time stamps into ticks. Each test builds 32-byte slots with PutShort, PutLong and PutNamed,
 * wraps the buffer in a CDRFat32Fdt and reads it back. GetFat32FDT returns how many slots one file
 * used, or -1 with the record left untouched. IsFat32DirCluser and IsFat32Dir report a kind
 * through an out-parameter next to their result.
 */
#include "FileSystemCommon/CDRFat32Fdt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "Fat32EntryBytes.h"
#include "FileInfo/IDRFileInfo.h"
#include "PutBytes.h"

namespace NORV {
namespace {

std::string NameOf(IDRFileInfo& record)
{
    // The buffer starts zeroed, so the string stops at its first null even if GetFileName writes
    // fewer bytes.
    char name[1024] = {};
    record.GetFileName(name, sizeof(name));
    return name;
}

// Adopt takes over the reference CreateFileInfo returns, so the record is released with the
// pointer.
CDRRefPtr<IDRFileInfo> NewRecord() { return CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile)); }

TEST(CDRFat32FdtTest, DecodesNamesOfShortAndLongEntries)
{
    struct Case {
        const char* why;
        void (*build)(std::vector<uint8_t>&);
        std::string name;
        int used;
        bool deleted;
    };
    // clang-format off
    const Case kCases[] = {
        {"8.3 name drops its padding", [](auto& b) { PutShort(b, 0, "FOO     TXT", 0x20, 3, 1); }, "FOO.TXT", 1, false},
        {"no extension, no full stop", [](auto& b) { PutShort(b, 0, "README     ", 0x20, 3, 1); }, "README", 1, false},
        {"case flags show base and extension lower",
         [](auto& b) { PutShort(b, 0, "FOO     TXT", 0x20, 3, 1, 0x18); }, "foo.txt", 1, false},
        {"deleted short entry gets the number sign",
         [](auto& b) { PutShort(b, 0, "\xE5OO     TXT", 0x20, 3, 1); }, "#OO.TXT", 1, true},
        {"0x05 first byte stands for the character 0xE5, not a deletion",
         [](auto& b) { PutShort(b, 0, "\x05" "ABC    TXT", 0x20, 3, 1); }, "\xCF\x83" "ABC.TXT", 1, false},
        {"long name with non-ASCII characters",
         [](auto& b) { PutNamed(b, 0, u"\u00C9t\u00E9 long name.txt", "ETELON~1TXT"); },
         "\xC3\x89t\xC3\xA9 long name.txt", 3, false},
        {"surrogate pair in a long name",
         [](auto& b) { PutNamed(b, 0, u"\U0001F4F7 photo.jpg", "PHOTO~1 JPG"); }, "\xF0\x9F\x93\xB7 photo.jpg", 2,
         false},
        {"long name pieces out of order are not the short entry's",
         [](auto& b) {
             // Slot 0 carries sequence 1 and slot 1 the last-piece sequence 0x42, the reverse of
             // the order in which pieces precede their short entry. The run is therefore not taken
             // as slot 2's name, yet all 3 slots are consumed.
             PutLong(b, 0, 0x01, Checksum("LONGNA~1TXT"), u"abcdefghijklmnopqrstuvwxyz", 0);
             PutLong(b, 1, 0x42, Checksum("LONGNA~1TXT"), u"abcdefghijklmnopqrstuvwxyz", 13);
             PutShort(b, 2, "LONGNA~1TXT", 0x20, 3, 1);
         },
         "LONGNA~1.TXT", 3, false},
        {"long name with another short entry's checksum is a leftover",
         [](auto& b) {
             // The checksum is that of OTHER TXT, not NEW TXT, so the long name is dropped and the
             // short name is used over 2 slots.
             PutLong(b, 0, 0x41, Checksum("OTHER   TXT"), u"stale.txt", 0);
             PutShort(b, 1, "NEW     TXT", 0x20, 3, 1);
         },
         "NEW.TXT", 2, false},
        {"deleted entry keeps its long name, whose checksum cannot be checked",
         [](auto& b) {
             // Deleted pieces hold 0xE5 in place of their sequence byte, and the short name lost
             // its first letter, so the checksum cannot match. The long name is still taken.
             PutLong(b, 0, 0xE5, Checksum("REPORT~1DOC"), u"report final.doc", 13);
             PutLong(b, 1, 0xE5, Checksum("REPORT~1DOC"), u"report final.doc", 0);
             PutShort(b, 2, "\xE5" "EPORT~1DOC", 0x20, 3, 1);
         },
         "report final.doc", 3, true},
        {"a deleted long name starting with U+00E5 keeps it: only the short name loses its first letter",
         [](auto& b) {
             // The checksum is 0, and the name itself begins with U+00E5. The expected name keeps
             // that letter, because only the short entry's first byte was overwritten.
             PutLong(b, 0, 0xE5, 0, u"\u00E5rsrapport.txt", 13);
             PutLong(b, 1, 0xE5, 0, u"\u00E5rsrapport.txt", 0);
             PutShort(b, 2, "\xE5RSRAP~1TXT", 0x20, 3, 1);
         },
         "\xC3\xA5rsrapport.txt", 3, true},
        {"case flags lower code page letters that have a lower case",
         [](auto& b) { PutShort(b, 0, "\x8FR\x99     \x90XT", 0x20, 3, 1, 0x18); }, "\xC3\xA5r\xC3\xB6.\xC3\xA9xt", 1,
         false},
        {"Greek capitals lower only where the code page holds the small letter",
         [](auto& b) { PutShort(b, 0, "\xE4\xE8\xE9\xE1    TXT", 0x20, 3, 1, 0x08); },
         "\xCF\x83\xCF\x86\xCE\x98\xC3\x9F.TXT", 1, false},
        {"without the flags code page letters stay as stored",
         [](auto& b) { PutShort(b, 0, "\x8FR\x99     TXT", 0x20, 3, 1); }, "\xC3\x85R\xC3\x96.TXT", 1, false},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes(512, 0);
        c.build(bytes);
        // The last flag is false, so the buffer is not handed over and the vector keeps owning it.
        CDRFat32Fdt fdt(bytes.data(), static_cast<int>(bytes.size()), true, false);
        CDRRefPtr<IDRFileInfo> record = NewRecord();
        // The count covers the file's long-name pieces plus its short entry.
        EXPECT_EQ(fdt.GetFat32FDT(0, record.Get()), c.used);
        EXPECT_EQ(NameOf(*record), c.name);
        EXPECT_EQ(record->GetIsFileDeleted() != 0, c.deleted);
    }
}

TEST(CDRFat32FdtTest, FillsTheRecordFromTheShortEntry)
{
    std::vector<uint8_t> bytes(512, 0);
    // Attribute 0x10 and first cluster 0x00120034, whose high and low words PutShort splits across
    // the entry.
    PutShort(bytes, 0, "DOCS       ", 0x10, 0x00120034, 4096);
    // FAT time packs hours in bits 11-15, minutes in bits 5-10 and halved seconds in bits 0-4, so
    // 12 << 11 = 0x6000.
    PutLe16(bytes, 14, 0x6000);  // 12:00:00
    // Date 0x5A21 splits into year 0x5A21 >> 9 = 45 (1980 + 45 = 2025), month (0x5A21 >> 5) & 0xF
    // = 1 and day 0x5A21 & 0x1F = 1.
    PutLe16(bytes, 16, 0x5A21);
    PutLe16(bytes, 18, 0x5A21);
    // 15 << 11 = 0x7800, 29 << 5 = 0x3A0 and 58 / 2 = 0x1D add up to 0x7BBD.
    PutLe16(bytes, 22, 0x7BBD);  // 15:29:58
    CDRFat32Fdt fdt(bytes.data(), 512, false, false);
    CDRRefPtr<IDRFileInfo> record = NewRecord();
    ASSERT_EQ(fdt.GetFat32FDT(0, record.Get()), 1);
    // Position and index both carry the rejoined first cluster.
    EXPECT_EQ(record->GetFilePosition(), 0x00120034u);
    EXPECT_EQ(record->GetFileIndex(), 0x00120034u);
    EXPECT_EQ(record->GetFileSize(), 4096u);
    EXPECT_EQ(record->GetFilePositionType(), 1u);
    EXPECT_EQ(record->GetFileAttr(), 0x10u);
    EXPECT_EQ(record->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFolder));
    // kTicks1601To1970 moves the Unix seconds of that midnight onto the 1601-based tick scale the
    // record uses.
    const unsigned long long day = kTicks1601To1970 + 1735689600ull * kTicksPerSecond;  // 2025-01-01
    // The access stamp is a date with no time field, so it lands on midnight.
    EXPECT_EQ(record->GetAccessTime(), day);
    EXPECT_EQ(record->GetCreateTime(), day + 12 * kTicksPerHour);
    EXPECT_EQ(record->GetModifyTime(), day + (15 * 3600 + 29 * 60 + 58) * kTicksPerSecond);
}

TEST(CDRFat32FdtTest, LongNameOfTwoEntriesAtAnIndexUsesThreeEntries)
{
    std::vector<uint8_t> bytes(512, 0);
    const std::u16string name = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    PutShort(bytes, 0, "OTHER   TXT", 0x20, 3, 1);
    // 26 characters fill two 13-unit pieces plus the short entry, slots 5 to 7.
    ASSERT_EQ(PutNamed(bytes, 5, name, "ABCDEF~1   "), 3u);
    PutShort(bytes, 8, "NEXT    TXT", 0x20, 3, 1);
    CDRFat32Fdt fdt(bytes.data(), 512, false, false);
    CDRRefPtr<IDRFileInfo> record = NewRecord();
    // Decoding starts at slot 5 without reading slot 0, and the 3 it returns is the step to slot
    // 8.
    ASSERT_EQ(fdt.GetFat32FDT(5, record.Get()), 3);
    EXPECT_EQ(NameOf(*record), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_EQ(fdt.GetFat32FDT(8, record.Get()), 1);
    EXPECT_EQ(NameOf(*record), "NEXT.TXT");
}

TEST(CDRFat32FdtTest, EntriesThatDecodeToNothing)
{
    struct Case {
        const char* why;
        void (*build)(std::vector<uint8_t>&);
        int index;
        int result;
    };
    const Case kCases[] = {
        {"a zero first byte ends the folder", [](auto&) {}, 0, -1},
        {"index past the buffer", [](auto& b) { PutShort(b, 0, "FOO     TXT", 0x20, 3, 1); }, 32, -1},
        {"negative index", [](auto& b) { PutShort(b, 0, "FOO     TXT", 0x20, 3, 1); }, -1, -1},
        {"zero first byte inside a long-name run",
         [](auto& b) {
             // Slot 1's first byte is 0, which ends the folder in mid-run, so nothing is decoded.
             PutLong(b, 0, 0x42, 0, u"abcdefghijklmnopqrstuvwxyz", 13);
             PutLong(b, 1, 0x00, 0, u"abcdefghijklmnopqrstuvwxyz", 0);
             PutShort(b, 2, "ABCDEF~1   ", 0x20, 3, 1);
         },
         0, -1},
        {"long name over 509 bytes",
         [](auto& b) {
             // 20 pieces of 13 units carry 260 units, 520 bytes as UTF-16, beyond the 509-byte
             // limit.
             const std::u16string name(260, u'x');
             // Slot k gets sequence 20 - k and the units from (19 - k) * 13. Slot 19, sequence 1,
             // holds the first 13 units, and slot 0 holds the last.
             for (size_t k = 0; k < 20; ++k) PutLong(b, k, static_cast<uint8_t>(20 - k), 0, name, (19 - k) * 13);
             PutShort(b, 20, "XXXXXX~1   ", 0x20, 3, 1);
         },
         0, -1},
        {"long-name entry in the buffer's last slot is all that is left",
         [](auto& b) { PutLong(b, 31, 0x41, 0, u"tail", 0); }, 31, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes(1024, 0);
        c.build(bytes);
        CDRFat32Fdt fdt(bytes.data(), 1024, true, false);
        CDRRefPtr<IDRFileInfo> record = NewRecord();
        // A pre-filled name and size show that no case writes the record. That includes the
        // slot-31 case, which still returns 1 for the slot it consumed.
        record->SetFileName("kept", 4);
        record->SetFileSize(77);
        EXPECT_EQ(fdt.GetFat32FDT(c.index, record.Get()), c.result);
        EXPECT_EQ(NameOf(*record), "kept");
        EXPECT_EQ(record->GetFileSize(), 77u);
    }
    // A null buffer with a nonzero size also yields -1.
    CDRFat32Fdt empty(nullptr, 512, true, false);
    EXPECT_EQ(empty.GetFat32FDT(0, NewRecord().Get()), -1);
}

// A folder's first cluster: "." names it, ".." names the parent (0 for the root).
std::vector<uint8_t> FolderStart(uint32_t self, uint32_t parent)
{
    std::vector<uint8_t> bytes(512, 0);
    // The dot names are padded to 11 bytes like any 8.3 name and carry the folder attribute. Their
    // cluster field holds self and parent.
    PutShort(bytes, 0, ".          ", 0x10, self, 0);
    PutShort(bytes, 1, "..         ", 0x10, parent, 0);
    PutShort(bytes, 2, "FILE    TXT", 0x20, 40, 10);
    return bytes;
}

TEST(CDRFat32FdtTest, ClassifiesDirectoryClusters)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
        unsigned long long cluster;
        bool strict;
        int result;
        int kind;
    };
    std::vector<uint8_t> rootStart(512, 0);
    // Cluster 2 starts with a file rather than dot entries, the shape of a root folder's first
    // cluster.
    PutShort(rootStart, 0, "FILE    TXT", 0x20, 10, 1);
    std::vector<uint8_t> labelFirst(512, 0);
    // Attribute 0x08 is a volume label, which the classifier does not count as a directory start.
    PutShort(labelFirst, 0, "MYDISK     ", 0x08, 0, 0);
    std::vector<uint8_t> longRun(512, 0);
    PutNamed(longRun, 0, u"a long file name.txt", "ALONGF~1TXT");
    std::vector<uint8_t> foreignLong(512, 0);
    // Two pieces with different checksums, 1 and 2, followed by an empty slot, so they form no
    // single run.
    PutLong(foreignLong, 0, 0x42, 1, u"abcdefghijklmnopqrstuvwxyz", 13);
    PutLong(foreignLong, 1, 0x01, 2, u"abcdefghijklmnopqrstuvwxyz", 0);
    // clang-format off
    const Case kCases[] = {
        {"first cluster of a folder in the root", FolderStart(100, 0), 100, false, 0, kFat32DirFirstOfRoot},
        {"first cluster of a folder in a folder", FolderStart(100, 5), 100, true, 0, kFat32DirFirst},
        {"the same bytes as another cluster are folder content", FolderStart(100, 0), 101, false, 0,
         kFat32DirMiddle},
        {"strict wants the folder's own first cluster", FolderStart(100, 0), 101, true, -1, kFat32DirNone},
        {"cluster 2 starting with a file is the root", rootStart, 2, false, 0, kFat32DirRootStart},
        {"a volume label names no cluster", labelFirst, 2, false, 0, kFat32DirNone},
        {"a long-name run then its entry", longRun, 50, false, 0, kFat32DirMiddle},
        {"long-name entries of two checksums", foreignLong, 50, false, 0, kFat32DirNone},
        {"511 bytes are too few", std::vector<uint8_t>(511, 0), 2, false, -1, 77},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = c.bytes;
        CDRFat32Fdt fdt(bytes.data(), static_cast<int>(bytes.size()), true, false);
        // 77 is a sentinel. The 511-byte case expects it unchanged, so a short buffer returns -1
        // before kind is written, while the strict mismatch does write kFat32DirNone.
        int kind = 77;
        EXPECT_EQ(fdt.IsFat32DirCluser(1000, kind, c.cluster, c.strict), c.result);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(CDRFat32FdtTest, ReadsTheDotEntries)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
        int result;
        int kind;
        unsigned long long self;
        unsigned long long parent;
    };
    // 0x0FFFFFFF lies past the cluster range, so the entries still parse with result 0 but the
    // kind is none.
    std::vector<uint8_t> hugeSelf = FolderStart(0x0FFFFFFF, 0);
    std::vector<uint8_t> noDotDot = FolderStart(100, 0);
    // Slot 1 starts at byte 32. Replacing its first dot leaves no ".." entry, so IsFat32Dir fails
    // after it has already stored self = 100.
    noDotDot[32] = 'X';
    const Case kCases[] = {
        {"parent is the root", FolderStart(100, 0), 0, kFat32DirFirstOfRoot, 100, 2},
        {"parent is a folder", FolderStart(100, 7), 0, kFat32DirFirst, 100, 7},
        {"no second dot entry", noDotDot, -1, 0, 100, 0},
        {"self past the cluster range", hugeSelf, 0, kFat32DirNone, 0x0FFFFFFF, 2},
        {"511 bytes", std::vector<uint8_t>(511, 0), -1, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = c.bytes;
        CDRFat32Fdt fdt(bytes.data(), static_cast<int>(bytes.size()), true, false);
        int kind = 0;
        unsigned long long self = 0, parent = 0, size = 0;
        // A ".." cluster of 0 comes back as parent 2, the root cluster.
        EXPECT_EQ(fdt.IsFat32Dir(kind, self, parent, size), c.result);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(self, c.self);
        EXPECT_EQ(parent, c.parent);
    }
}

TEST(CDRFat32FdtTest, ConvertsStampsAndRejectsDayZero)
{
    struct Case {
        const char* why;
        uint16_t date;
        uint16_t time;
        long long ticks;
    };
    const long long day = static_cast<long long>(kTicks1601To1970 + 1735689600ull * kTicksPerSecond);
    // 0x5A20 has day field 0, and 0x5BA1 has month field (0x5BA1 >> 5) & 0xF = 13; like the
    // all-zero date, both give -1.
    const Case kCases[] = {
        {"2025-01-01 00:00:00", 0x5A21, 0, day},
        {"seconds are stored halved", 0x5A21, 0x0001, day + 2 * static_cast<long long>(kTicksPerSecond)},
        {"all-zero date has month 0", 0, 0, -1},
        {"day 0", 0x5A20, 0, -1},
        {"month 13", 0x5BA1, 0, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes(32, 0);
        // The same stamp goes to the modify pair (date 24, time 22) and the create pair (date 16,
        // time 14), so both converters see identical input.
        PutLe16(bytes, 24, c.date);
        PutLe16(bytes, 22, c.time);
        PutLe16(bytes, 16, c.date);
        PutLe16(bytes, 14, c.time);
        tagFAT32_FDT entry;
        std::memcpy(entry.bytes, bytes.data(), 32);
        EXPECT_EQ(GetFat32ModTime(&entry), c.ticks);
        EXPECT_EQ(GetFat32CreateTime(&entry), c.ticks);
    }
    // A null entry gives -1 rather than a time.
    EXPECT_EQ(GetFat32ModTime(nullptr), -1);
    EXPECT_EQ(GetFat32AccessTime(nullptr), -1);
}

TEST(CDRFat32FdtTest, OwnsReleasedBuffers)
{
    // Buffers handed over with release come from new[]; the sanitizer build
    // reports a leak or a double free.
    uint8_t* copied = new uint8_t[512]();
    CDRFat32Fdt copy(copied, 512, true, true);
    uint8_t* kept = new uint8_t[512]();
    // An 11-byte name plus attribute 0x20 at byte 11: a minimal short entry whose other fields are
    // zero.
    std::memcpy(kept, "FOO     TXT\x20", 12);
    CDRFat32Fdt owner(kept, 512, false, true);
    CDRRefPtr<IDRFileInfo> record = NewRecord();
    EXPECT_EQ(owner.GetFat32FDT(0, record.Get()), 1);
    EXPECT_EQ(NameOf(*record), "FOO.TXT");
    EXPECT_EQ(copy.GetFat32FDT(0, record.Get()), -1) << "a copy of zeros ends at once";
}

}  // namespace
}  // namespace NORV
