/*
 * Tests the recycle-bin handling of the product adapter, from record parsing up to full volume
 * scans. Unit cases parse "$I" index records of both versions and INFO2 records, and split former
 * paths into folder nodes. Scan cases build FAT32 images with mtools, wrap each in a disk image,
 * and scan it. They check that recycled files appear under their former paths with the right
 * labels and counts, and that unmatched or bad records give no entry. They also check that record
 * files are read up to a cap and that a full recovery writes each file exactly once.
 * RecycleBinScanTest builds its volume once per suite in static state, and each of its tests first
 * asserts that the scan succeeded.
 */
#include "ProductAdapter/CRecycleBin4FileSys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AdapterTestBed.h"
#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"
#include "SlotOverride.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

namespace {

using Bytes = std::vector<uint8_t>;
using Item = CRecordingTreeCtrl::Item;

// Grows the buffer with zeros when needed, then writes width bytes little-endian. For example,
// 0x1234 with width 2 at offset 0 gives 0x34, 0x12.
void PutLe(Bytes& bytes, size_t offset, uint64_t value, size_t width)
{
    if (bytes.size() < offset + width) bytes.resize(offset + width, 0);
    for (size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutUtf16(Bytes& bytes, size_t offset, const std::string& ascii)
{
    // Each ASCII character becomes one little-endian UTF-16 unit. No terminator is written; it
    // comes from the zero fill of the buffer.
    for (size_t i = 0; i < ascii.size(); ++i) PutLe(bytes, offset + 2 * i, static_cast<uint8_t>(ascii[i]), 2);
}

// "$I" record file of version 1: 544 bytes, the path at 24.
Bytes MakeIndexV1(const std::string& path, uint64_t formerSize = 1234)
{
    // Version at 0 and former size at 8; bytes 16 to 23 stay zero. The path field holds (544 - 24)
    // / 2 = 260 units, and any unit after the path is a zero terminator.
    Bytes bytes(544, 0);
    PutLe(bytes, 0, 1, 8);
    PutLe(bytes, 8, formerSize, 8);
    PutUtf16(bytes, 24, path);
    return bytes;
}

// Version 2: 28 + 2 n bytes, n counting the terminating zero.
Bytes MakeIndexV2(const std::string& path, uint64_t formerSize = 1234)
{
    // For example, a 19-character path needs 20 units, which makes a 28 + 40 = 68-byte record.
    const size_t units = path.size() + 1;
    Bytes bytes(28 + 2 * units, 0);
    PutLe(bytes, 0, 2, 8);
    PutLe(bytes, 8, formerSize, 8);
    // The unit count sits in the 4 bytes just before the path.
    PutLe(bytes, 24, units, 4);
    PutUtf16(bytes, 28, path);
    return bytes;
}

// One INFO2 entry: an 8-bit former path, the record's own number field, and a 32-bit former size.
struct tagInfo2Record {
    std::string path;
    uint32_t number;
    uint32_t formerSize;
};

// "INFO2" with 280-byte records (wide = false) or 800-byte ones.
Bytes MakeInfo2(const std::vector<tagInfo2Record>& records, bool wide)
{
    const size_t recordBytes = wide ? 800 : 280;
    Bytes bytes(20 + recordBytes * records.size(), 0);
    // Header: the value 5 at 0, the record count at 4 and the record size at 12; the remaining
    // bytes up to 20 stay zero.
    PutLe(bytes, 0, 5, 4);
    PutLe(bytes, 4, records.size(), 4);
    PutLe(bytes, 12, recordBytes, 4);
    for (size_t k = 0; k < records.size(); ++k) {
        const size_t start = 20 + k * recordBytes;
        // The 8-bit path is copied without a terminator, so it ends only where the zero fill
        // begins. A 260-byte path reaches the number field at +260.
        std::copy(records[k].path.begin(), records[k].path.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
        PutLe(bytes, start + 260, records[k].number, 4);
        PutLe(bytes, start + 276, records[k].formerSize, 4);
        // Wide records also carry the path as UTF-16 from +280, after the 8-bit fields.
        if (wide) PutUtf16(bytes, start + 280, records[k].path);
    }
    return bytes;
}

std::string IndexRecordPath(const Bytes& bytes, int& result)
{
    // The marker shows whether the parser wrote the path: failing cases expect it unchanged.
    std::string path = "<untouched>";
    result = CRecycleBin4FileSys::GetAllFilePathFromRecycleWin7(bytes.data(), bytes.size(), path);
    return path;
}

}  // namespace

TEST(RecycleBinRecords, IndexRecordsGiveTheirFormerPath)
{
    const std::string nineteen = "C:\\Users\\me\\abc.txt";
    ASSERT_EQ(nineteen.size(), 19u);
    Bytes v2Padded = MakeIndexV2("C:\\short.jpg");
    // The count field still says 13 units while the file is 544 bytes long; the case expects the
    // version-2 reading to win.
    v2Padded.resize(544, 0);  // a version-2 record of 544 bytes: bytes 26 and 27 are zero
    Bytes otherCount = MakeIndexV2("C:\\a.jpg");
    // This count matches no size, so the record is read as version 1 with the path at 24. The
    // count's own four bytes are then decoded as the first two UTF-16 units, ahead of "C:\a.jpg".
    PutLe(otherCount, 24, 0x7FFFFFFF, 4);
    Bytes hugeCount = v2Padded;
    // A count of 0xFFFF units runs past the 544 bytes, yet the path still ends at its terminator.
    PutLe(hugeCount, 24, 0xFFFF, 4);
    Bytes v1Short = MakeIndexV1("C:\\cut\\off.jpg");
    // Cut to 40 bytes, only 16 path bytes remain, that is 8 units: "C:\cut\o".
    v1Short.resize(40);
    // A former size with every bit set makes the parse fail, returning -1 and leaving the path
    // untouched.
    Bytes allOnes = MakeIndexV2("C:\\a.jpg", ~0ull);

    struct Case {
        const char* why;
        Bytes bytes;
        int result;
        std::string path;
    };
    // clang-format off
    const Case kCases[] = {
        {"version 2 of 28 + 2 x 20 bytes: the whole path", MakeIndexV2(nineteen), 0, nineteen},
        {"version 1 of 544 bytes: the path at 24", MakeIndexV1("C:\\Users\\me\\Pictures\\a.jpg"), 0,
         "C:\\Users\\me\\Pictures\\a.jpg"},
        {"version 2 padded to 544 bytes", v2Padded, 0, "C:\\short.jpg"},
        {"a count that does not give the size makes it version 1", otherCount, 0,
         "\xEF\xBF\xBF\xE7\xBF\xBF" "C:\\a.jpg"},
        {"a count beyond the file reads what the file holds", hugeCount, 0, "C:\\short.jpg"},
        {"a short version 1 reads what the file holds", v1Short, 0, "C:\\cut\\o"},
        {"former size of all ones", allOnes, -1, "<untouched>"},
        {"27 bytes are no record", Bytes(27, 0x41), -1, "<untouched>"},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        int result = 0;
        const std::string path = IndexRecordPath(c.bytes, result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(path, c.path);
    }
}

TEST(RecycleBinRecords, Info2RecordsGiveTheirFormerPathAndNumber)
{
    const std::string long200 = "C:\\" + std::string(197, 'p');
    const Bytes narrow =
        MakeInfo2({{"C:\\Docs\\b.jpg", 1, 10}, {"C:\\Docs\\c.jpg", 7, 20}, {"C:\\gone.jpg", 3, 0xFFFFFFFF}}, false);
    const Bytes wide = MakeInfo2({{long200, 1, 30}}, true);
    Bytes bigCount = narrow;
    // With the count set to all ones, records are still taken as 280 bytes, and a position past
    // the end of the data fails.
    PutLe(bigCount, 4, 0xFFFFFFFF, 4);
    // 260 'x' bytes fill the whole path field and the number field follows at once, so the path
    // has no zero byte.
    Bytes unterminated = MakeInfo2({{std::string(260, 'x'), 1, 1}}, false);

    struct Case {
        const char* why;
        const Bytes* bytes;
        // n is the 1-based position of the record. The number output comes from the record's own
        // field, so record 2 gives 7.
        uint32_t n;
        // The expected return is the record's former size, or -1 with an empty path and a zero
        // number.
        long long result;
        std::string path;
        uint32_t number;
    };
    const Case kCases[] = {
        {"280-byte record 1", &narrow, 1, 10, "C:\\Docs\\b.jpg", 1},
        {"record 2 with its own number field", &narrow, 2, 20, "C:\\Docs\\c.jpg", 7},
        {"former size of all ones", &narrow, 3, -1, "", 0},
        {"record 0 does not exist", &narrow, 0, -1, "", 0},
        {"beyond the record count", &narrow, 4, -1, "", 0},
        {"800-byte record: the first 129 UTF-16 units", &wide, 1, 30, long200.substr(0, 129), 1},
        {"a count beyond the file keeps 280-byte records", &bigCount, 2, 20, "C:\\Docs\\c.jpg", 7},
        {"a record number beyond the file", &bigCount, 4, -1, "", 0},
        {"an 8-bit path without its zero stops at 260 bytes", &unterminated, 1, 1, std::string(260, 'x'), 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::string path;
        uint32_t number = 0;
        EXPECT_EQ(CRecycleBin4FileSys::GetAllFilePathFromInfo2(c.bytes->data(), c.bytes->size(), c.n, path, number),
                  c.result);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(number, c.number);
    }
    std::string path;
    uint32_t number = 0;
    // The header needs 20 bytes, so 19 is too few.
    EXPECT_EQ(CRecycleBin4FileSys::GetAllFilePathFromInfo2(narrow.data(), 19, 1, path, number), -1)
        << "no room for the header";
    // Record 1 ends at 20 + 280 = 300 bytes, so 299 leaves it one byte short.
    EXPECT_EQ(CRecycleBin4FileSys::GetAllFilePathFromInfo2(narrow.data(), 299, 1, path, number), -1)
        << "record 1 cut short";
}

TEST(RecycleBinPaths, FormerPathsSplitIntoFolderComponents)
{
    struct Case {
        const char* why;
        std::string path;
        int result;
        std::vector<std::string> names;
    };
    // Success returns 0 and adds one node for each non-empty component after "X:\", with the file
    // name as the last node. Failure returns -1 and adds no node.
    const Case kCases[] = {
        {"drive letter, colon, backslash", "C:\\Users\\me\\a.jpg", 0, {"Users", "me", "a.jpg"}},
        {"doubled backslashes make no empty folder", "d:\\Work\\\\Old\\", 0, {"Work", "Old"}},
        {"no drive letter", "1:\\a", -1, {}},
        {"no backslash after the colon", "C:/a/b", -1, {}},
        {"too short", "C:\\", -1, {}},
        {"only backslashes after the drive", "C:\\\\\\", -1, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<RECYCLE_FDT_FILEINFO> nodes;
        EXPECT_EQ(AddRecyclebinFolderNodes(nodes, c.path), c.result);
        std::vector<std::string> names;
        for (const RECYCLE_FDT_FILEINFO& node : nodes) {
            names.push_back(node.name);
            // A node made from a path string has no record id and no tree item yet.
            EXPECT_EQ(node.id, kRecycleNoId);
            EXPECT_EQ(node.item, nullptr);
        }
        EXPECT_EQ(names, c.names);
    }

    std::string name, extension;
    // The name is the part after the last backslash and the extension is the part after the name's
    // last dot, so a dot in a folder name does not count.
    GetNameFromFilePath("C:\\a.b\\c.tar.gz", name, extension);
    EXPECT_EQ(name, "c.tar.gz");
    EXPECT_EQ(extension, "gz");
    // Without any backslash, both outputs are empty.
    GetNameFromFilePath("noslash.jpg", name, extension);
    EXPECT_EQ(name, "");
    EXPECT_EQ(extension, "");

    std::vector<PATH_FDT_FILEINFO> entries(3);
    entries[0].path = "C:\\b";
    entries[1].path = "C:\\a\\x";
    entries[2].path = "C:\\a";
    // "C:\a" sorts before "C:\a\x", which sorts before "C:\b".
    std::sort(entries.begin(), entries.end(), CompareFuncRecycleBin);
    EXPECT_EQ(entries[0].path, "C:\\a") << "a path comes before the longer paths it begins";
    EXPECT_EQ(entries[1].path, "C:\\a\\x");
    EXPECT_EQ(entries[2].path, "C:\\b");
}

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// Passed to CRecoveryRun::Run together with the tree views' info.
constexpr uint32_t kPathTreeWord = kTreePath << 2;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A FAT32 volume with both kinds of recycle bin:
//   $RECYCLE.BIN/S-1-5-21-100/ $RABC123.jpg + $IABC123.jpg (C:\Users\me\Pictures\a.jpg)
//     $RSAME1.jpg + $ISAME1.jpg (C:\Users\me\Pictures\z.jpg, version 1)
//     $RXYZ.jpg + $IXYZ.jpg (C:\x.png: another kind of file)
//     $RBAD.jpg + $IBAD.jpg (former size of all ones)
//     $RDIR1/{inner.txt, Sub/deep.txt} + $IDIR1 (C:\Work\Old)
//     $IBIG.jpg (100 KiB, no recycled item)
//   RECYCLER/S-1-5-21-200/ INFO2, Dc1.jpg (C:\Docs\b.jpg), Dc2.jpg (number field 7),
//     Dc4000000000.jpg and Dc2000000000.jpg (numbers far beyond the records)
bool MakeRecycleVolume(CTestFolder& folder, const std::string& volume)
{
    // A 40 MiB FAT32 image with 512-byte sectors. Folders are made first, because each mcopy names
    // an existing destination folder as its last argument. write stores a local file and returns
    // the source path that mcopy takes.
    if (!MakeFat32Image(volume, 40 * kMiB, 512, 1)) return false;
    const auto write = [&folder](const std::string& name, const std::string& content) {
        return folder.Write(name, content);
    };
    const std::string bin = "::$RECYCLE.BIN/S-1-5-21-100";
    const std::string info2 = "::RECYCLER/S-1-5-21-200";
    return RunMtool("mmd", volume,
                    {"::$RECYCLE.BIN", bin, bin + "/$RDIR1", bin + "/$RDIR1/Sub", "::RECYCLER", info2}) &&
           RunMtool("mcopy", volume,
                    {write("$RABC123.jpg", PatternFiller(3000, 'a')),
                     write("$IABC123.jpg", AsText(MakeIndexV2("C:\\Users\\me\\Pictures\\a.jpg"))),
                     write("$RSAME1.jpg", PatternFiller(1500, 'z')),
                     write("$ISAME1.jpg", AsText(MakeIndexV1("C:\\Users\\me\\Pictures\\z.jpg"))),
                     write("$RXYZ.jpg", PatternFiller(1000, 'x')), write("$IXYZ.jpg", AsText(MakeIndexV2("C:\\x.png"))),
                     write("$RBAD.jpg", PatternFiller(900, 'b')),
                     write("$IBAD.jpg", AsText(MakeIndexV2("C:\\bad.jpg", ~0ull))),
                     write("$IDIR1", AsText(MakeIndexV2("C:\\Work\\Old"))),
                     write("$IBIG.jpg", PatternFiller(100 * 1024, 'g')), bin}) &&
           RunMtool("mcopy", volume, {write("inner.txt", PatternFiller(700, 'i')), bin + "/$RDIR1"}) &&
           RunMtool("mcopy", volume, {write("deep.txt", PatternFiller(600, 'd')), bin + "/$RDIR1/Sub"}) &&
           RunMtool(
               "mcopy", volume,
               {write("INFO2", AsText(MakeInfo2({{"C:\\Docs\\b.jpg", 1, 2000}, {"C:\\Docs\\c.jpg", 7, 2100}}, false))),
                write("Dc1.jpg", PatternFiller(2000, 'c')), write("Dc2.jpg", PatternFiller(2100, 'e')),
                write("Dc4000000000.jpg", PatternFiller(10, 'f')), write("Dc2000000000.jpg", PatternFiller(10, 'h')),
                info2});
}

// Labels carry a count suffix, such as "Users(1Files)", so a match is the exact text or the text
// followed by "(". The first match wins.
Item* FindFolder(const std::vector<Item*>& items, const std::string& text)
{
    for (Item* item : items)
        if (item->text == text || item->text.compare(0, text.size() + 1, text + "(") == 0) return item;
    return nullptr;
}

std::vector<std::string> LinkNames(CDRProductAdapter& adapter, Item* folder)
{
    std::vector<std::string> names;
    if (!folder || !folder->data) return names;
    for (tagFILE_LINK* link = static_cast<tagPATH_ITEM_DATA*>(folder->data)->files; link; link = link->next) {
        CDRRefPtr<IDRFileInfo> record =
            CDRRefPtr<IDRFileInfo>::Adopt(adapter.GetFileInfo(static_cast<unsigned long long>(link->fileId)));
        names.push_back(record ? RecordNameUtf8(record.Get()) : std::string("<none>"));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class RecycleBinScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        const std::string volume = s_folder->File("recycle.img");
        const std::string disk = s_folder->File("disk.img");
        // On any failure the suite returns early with s_scanned still false, and SetUp then fails
        // every test with one message instead of crashing on null state.
        if (!MakeRecycleVolume(*s_folder, volume) || !MakeDiskAroundVolume(disk, volume, "c")) return;
        s_adapter = new CDRRefPtr<CDRProductAdapter>(MakeImageAdapter(*s_folder, {disk}));
        if (!*s_adapter) return;
        s_views = new tagRecordingViews();
        s_scanned = ScanVolumeOfDisk(**s_adapter, *s_views);
    }

    static void TearDownTestSuite()
    {
        // Every folder record frees its own file list: a copy shares none.
        if (s_views) FreeViewRecords(**s_adapter, *s_views);
        delete s_views;
        delete s_adapter;
        delete s_folder;
    }

    void SetUp() override { ASSERT_TRUE(s_scanned) << "the recycle-bin volume could not be made or scanned"; }

    // A recycle-bin folder of the volume: it holds a per-user folder.
    static bool IsFoundBin(Item* item)
    {
        // 12 is the length of "Recycle Bin(", so only a labelled folder with a count suffix can
        // match.
        if (item->text.compare(0, 12, "Recycle Bin(") != 0) return false;
        return std::any_of(item->children.begin(), item->children.end(),
                           [](Item* child) { return child->text.compare(0, 5, "S-1-5") == 0; });
    }

    // The volume's item: the one holding the recycle-bin folders.
    static Item* Volume()
    {
        // Volumes are searched one level below the top items; the one that holds a labelled bin is
        // returned.
        for (Item* top : s_views->pathTree.TopItems())
            for (Item* volume : top->children)
                if (std::any_of(volume->children.begin(), volume->children.end(), IsFoundBin)) return volume;
        return nullptr;
    }

    // The recycle-bin folders in the order of the volume's children.
    static Item* Bin(int which)
    {
        Item* volume = Volume();
        if (!volume) return nullptr;
        int seen = 0;
        for (Item* child : volume->children)
            if (IsFoundBin(child) && seen++ == which) return child;
        return nullptr;
    }

    // The item reached from the recycle-bin item by folder names.
    static Item* Former(const std::vector<std::string>& names)
    {
        // Starts at the first bin and follows folder labels; any step that finds nothing gives
        // nullptr.
        Item* item = Bin(0);
        for (const std::string& name : names) {
            if (!item) return nullptr;
            item = FindFolder(item->children, name);
        }
        return item;
    }

    static CTestFolder* s_folder;
    static CDRRefPtr<CDRProductAdapter>* s_adapter;
    static tagRecordingViews* s_views;
    static bool s_scanned;
};

CTestFolder* RecycleBinScanTest::s_folder = nullptr;
CDRRefPtr<CDRProductAdapter>* RecycleBinScanTest::s_adapter = nullptr;
tagRecordingViews* RecycleBinScanTest::s_views = nullptr;
bool RecycleBinScanTest::s_scanned = false;

}  // namespace

TEST_F(RecycleBinScanTest, BothRecycleBinFoldersTakeTheLabel)
{
    ASSERT_TRUE(Bin(0));
    ASSERT_TRUE(Bin(1));
    for (Item* child : Volume()->children) {
        // The labels replace the raw folder names: no child of the volume keeps "$RECYCLE.BIN" or
        // "RECYCLER".
        EXPECT_NE(child->text.compare(0, 12, "$RECYCLE.BIN"), 0);
        EXPECT_NE(child->text.compare(0, 8, "RECYCLER"), 0);
    }
}

TEST_F(RecycleBinScanTest, RecycledFilesAppearUnderTheirFormerPaths)
{
    CDRProductAdapter& adapter = **s_adapter;
    Item* pictures = Former({"Users", "me", "Pictures"});
    ASSERT_TRUE(pictures);
    EXPECT_EQ(LinkNames(adapter, pictures), (std::vector<std::string>{"a.jpg", "z.jpg"}))
        << "two files of one former folder share its item; version 1 and 2 records";
    // One child under Users shows that the a.jpg and z.jpg former paths share a single "me" folder
    // chain.
    EXPECT_EQ(Former({"Users"})->children.size(), 1u);

    Item* docs = Former({"Docs"});
    ASSERT_TRUE(docs) << "the earlier kind goes under the first recycle-bin folder too";
    EXPECT_EQ(LinkNames(adapter, docs), std::vector<std::string>{"b.jpg"})
        << "a record whose number field differs from the name gives no entry";

    // x.png's record names another extension than its $R item, bad.jpg has a former size of all
    // ones, and c.jpg's number field is 7 while its item is Dc2. None of them may be listed
    // anywhere under the first bin.
    for (const char* stray : {"x.png", "bad.jpg", "c.jpg"}) {
        SCOPED_TRACE(stray);
        for (Item* item : s_views->pathTree.Subtree(Bin(0))) {
            const std::vector<std::string> names = LinkNames(adapter, item);
            EXPECT_EQ(std::count(names.begin(), names.end(), stray), 0);
        }
    }
}

TEST_F(RecycleBinScanTest, ARecycledFolderShowsItsContentUnderItsFormerPath)
{
    CDRProductAdapter& adapter = **s_adapter;
    Item* old = Former({"Work", "Old"});
    ASSERT_TRUE(old);
    EXPECT_EQ(LinkNames(adapter, old), std::vector<std::string>{"inner.txt"});
    Item* sub = FindFolder(old->children, "Sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(LinkNames(adapter, sub), std::vector<std::string>{"deep.txt"});

    // The Old item under the former path is a copy of $RDIR1's folder record.
    auto* copy = static_cast<tagPATH_ITEM_DATA*>(old->data);
    Item* source = nullptr;
    for (Item* item : s_views->pathTree.Subtree(Bin(0)))
        if (item != old && item->data && LinkNames(adapter, item) == std::vector<std::string>{"inner.txt"})
            source = item;
    ASSERT_TRUE(source) << "the recycled folder stays where it was found";
    // Different list heads mean each file list has its own owner, which TearDownTestSuite relies
    // on when it frees every folder record.
    EXPECT_NE(static_cast<tagPATH_ITEM_DATA*>(source->data)->files, copy->files) << "each list has one owner";
    EXPECT_EQ(CheckWordCount(copy->checkWord), 1u);
}

TEST_F(RecycleBinScanTest, RecordFilesAreReadUpToTheirCap)
{
    CDRProductAdapter& adapter = **s_adapter;
    Item* user = nullptr;
    // The per-user folder of the first bin, where $IBIG.jpg stays because it has no $R partner.
    for (Item* item : s_views->pathTree.Subtree(Bin(0)))
        if (item->text.compare(0, 12, "S-1-5-21-100") == 0) user = item;
    ASSERT_TRUE(user);
    int64_t big = -1;
    for (tagFILE_LINK* link = static_cast<tagPATH_ITEM_DATA*>(user->data)->files; link; link = link->next) {
        CDRRefPtr<IDRFileInfo> record =
            CDRRefPtr<IDRFileInfo>::Adopt(adapter.GetFileInfo(static_cast<unsigned long long>(link->fileId)));
        if (record && RecordNameUtf8(record.Get()) == "$IBIG.jpg") big = link->fileId;
    }
    ASSERT_NE(big, -1) << "a record file without its recycled item stays as it was";

    // The reader gets the path tree, the volume item, the deleted tree and the adapter.
    CRecycleBin4FileSys bins(&s_views->pathTree, Volume(), &s_views->deletedTree, &adapter);
    const std::string content = PatternFiller(100 * 1024, 'g');
    Bytes data;
    ASSERT_EQ(bins.ReadFileBuffer(static_cast<unsigned long long>(big), CRecycleBin4FileSys::kMaxRecordFileBytes, data),
              0);
    // A 100 KiB file read with the record-file cap yields exactly the cap, so that cap is below
    // 100 KiB; the bytes read are the start of the file.
    ASSERT_EQ(data.size(), CRecycleBin4FileSys::kMaxRecordFileBytes);
    EXPECT_EQ(AsText(data), content.substr(0, data.size()));
    ASSERT_EQ(bins.ReadFileBuffer(static_cast<unsigned long long>(big), CRecycleBin4FileSys::kMaxInfo2Bytes, data), 0);
    EXPECT_EQ(AsText(data), content) << "a larger cap reads the whole file";
    // An id that names no record makes the read fail.
    EXPECT_EQ(bins.ReadFileBuffer(~0ull, CRecycleBin4FileSys::kMaxInfo2Bytes, data), -1);
}

TEST_F(RecycleBinScanTest, NamesWithHugeRecordNumbersStayInTheirFolder)
{
    CDRProductAdapter& adapter = **s_adapter;
    Item* user = nullptr;
    for (Item* item : s_views->pathTree.Subtree(Bin(1)))
        if (item->text.compare(0, 12, "S-1-5-21-200") == 0) user = item;
    ASSERT_TRUE(user);
    const std::vector<std::string> names = LinkNames(adapter, user);
    // 2000000000 fits a signed 32-bit int and 4000000000 does not. Neither matches an INFO2
    // record, and each must still be listed once in its user folder.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Dc2000000000.jpg"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Dc4000000000.jpg"), 1);
}

// Five files: two in Docs, one on bob's desktop, one recycled from bob's
// Documents and its record. The desktop lists bob's file again and the
// recycle bin its file under the former path: each is still one file.
TEST(RecycleBinAndDesktopScan, EachFileIsCountedOnceWhereverItIsShown)
{
    CTestFolder folder;
    const std::string volume = folder.File("views.img");
    const std::string disk = folder.File("disk.img");
    const std::string bin = "::$RECYCLE.BIN/S-1-5-21-300";
    const std::string record = AsText(MakeIndexV2("C:\\Users\\bob\\Documents\\plan.txt"));
    // The record holds 31 path characters plus a terminator, 32 units, so it is 28 + 64 = 92
    // bytes. The total is therefore 10092 bytes.
    const size_t bytes = 1000 + 2000 + 3000 + 4000 + record.size();
    ASSERT_TRUE(MakeFat32Image(volume, 40 * kMiB, 512, 1));
    ASSERT_TRUE(
        RunMtool("mmd", volume, {"::Docs", "::Users", "::Users/bob", "::Users/bob/Desktop", "::$RECYCLE.BIN", bin}));
    ASSERT_TRUE(RunMtool(
        "mcopy", volume,
        {folder.Write("a.txt", PatternFiller(1000, 'a')), folder.Write("b.txt", PatternFiller(2000, 'b')), "::Docs"}));
    ASSERT_TRUE(RunMtool("mcopy", volume, {folder.Write("note.txt", PatternFiller(3000, 'n')), "::Users/bob/Desktop"}));
    ASSERT_TRUE(
        RunMtool("mcopy", volume,
                 {folder.Write("$RAB12CD.txt", PatternFiller(4000, 'r')), folder.Write("$IAB12CD.txt", record), bin}));
    ASSERT_TRUE(MakeDiskAroundVolume(disk, volume, "c"));
    CDRRefPtr<CDRProductAdapter> adapter = MakeImageAdapter(folder, {disk});
    ASSERT_TRUE(adapter);
    tagRecordingViews views;
    // Declared after views, so it is destroyed before views when the test returns, including on a
    // failed ASSERT.
    const tagFreeViewsOnExit freeViews{*adapter, views};
    ASSERT_TRUE(ScanVolumeOfDisk(*adapter, views));

    Item* docs = FindFolder(views.pathTree.Subtree(), "Docs");
    ASSERT_TRUE(docs && docs->parent);
    Item* vol = docs->parent;
    // The volume label counts five files, although the desktop and the former path show some of
    // them a second time.
    EXPECT_EQ(vol->text.substr(vol->text.rfind('(')), "(5Files)") << vol->text;
    EXPECT_EQ(views.pathTree.GetFileItems(), 5u) << "the results page's total";
    EXPECT_EQ(views.pathTree.GetAllFileSize(), bytes);
    EXPECT_EQ(views.fileTypeTree.GetFileItems(), 5u);
    EXPECT_EQ(views.deletedTree.GetFileItems(), 1u) << "the recycled file";
    for (Item* top : views.deletedTree.TopItems()) EXPECT_EQ(top->text.substr(top->text.rfind('(')), "(1Files)");

    Item* desktop = FindFolder(vol->children, "DeskTop");
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->text, "DeskTop(1Files)");
    EXPECT_EQ(LinkNames(*adapter, desktop), std::vector<std::string>{"note.txt"});
    Item* recycleBin = FindFolder(vol->children, "Recycle Bin");
    ASSERT_TRUE(recycleBin);
    EXPECT_EQ(recycleBin->text, "Recycle Bin(2Files)") << "the recycled file and its record";
    Item* former = FindFolder(recycleBin->children, "Users");
    ASSERT_TRUE(former);
    EXPECT_EQ(former->text, "Users(1Files)");

    // Recovered whole, each file is written once and has its outcome.
    TickWholeTree(views.pathTree);
    CTestFolder destination;
    CRecoveryRun run(5);
    // With the whole tree ticked, 5 files are expected to be written, and the run's next index
    // reaches 5.
    ASSERT_TRUE(run.Run(*adapter, destination.Path() + "/", kPathTreeWord, views.Info(), 5));
    EXPECT_EQ(FilesBelow(destination.Path()).size(), 5u);
    EXPECT_EQ(run.progress.nextIndex.load(), 5u);
}

namespace {

struct tagRecycledCase {
    const char* why;
    // Shared by the "$R" and "$I" names, with ".txt" appended.
    const char* key;  // of the "$R"/"$I" names
    int version;      // of the "$I" record
    const char* former;
    const char* formerFolder;  // below the recycle-bin item
    // Used both as the recycled file's length and as the former size stored in its record.
    size_t bytes;
    // The fill character of the recycled file's data.
    char seed;
    bool emptied;  // the bin was emptied: both files are deleted entries
};

// clang-format off
const tagRecycledCase kRecycled[] = {
    {"in the bin, record version 1", "A1", 1, "C:\\Users\\user\\Documents\\report.txt", "Users/user/Documents", 2100, 'p', false},
    {"in the bin, record version 2", "B2", 2, "C:\\Users\\user\\Documents\\plan.txt", "Users/user/Documents", 1700, 'q', false},
    {"emptied bin, record version 1", "C3", 1, "C:\\Users\\user\\Music\\old.txt", "Users/user/Music", 1300, 's', true},
    {"emptied bin, record version 2", "D4", 2, "C:\\Users\\user\\Music\\older.txt", "Users/user/Music", 900, 't', true},
};
// clang-format on

// The adapter the selection's count reaches, as the scan driver would give it.
CDRProductAdapter* g_countingAdapter = nullptr;
// Installed through the facade lookup slot while GetFileSize runs, so the count sees this test's
// adapter. Outside that window, g_countingAdapter is null.
IDRProductAdapter* CountingAdapter() { return g_countingAdapter; }

// The part after the last slash or backslash. With neither present, npos + 1 wraps to 0, so the
// whole string is returned.
std::string Leaf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

// One user's bin holds the files still recycled; another's held the rest
// until it was emptied (their entries deleted, first characters lost).
bool MakeRecycledFilesVolume(CTestFolder& folder, const std::string& volume)
{
    const std::string kept = "::$RECYCLE.BIN/S-1-5-21-400";
    const std::string emptied = "::$RECYCLE.BIN/S-1-5-21-500";
    if (!MakeFat32Image(volume, 40 * kMiB, 512, 1) || !RunMtool("mmd", volume, {"::$RECYCLE.BIN", kept, emptied}))
        return false;
    for (const tagRecycledCase& c : kRecycled) {
        const std::string key = std::string(c.key) + ".txt";
        // The case's byte count also becomes the former size in the record.
        const Bytes record = c.version == 1 ? MakeIndexV1(c.former, c.bytes) : MakeIndexV2(c.former, c.bytes);
        const std::string bin = c.emptied ? emptied : kept;
        if (!RunMtool("mcopy", volume,
                      {folder.Write("$R" + key, PatternFiller(c.bytes, c.seed)),
                       folder.Write("$I" + key, AsText(record)), bin}))
            return false;
    }
    // Emptied once all were written: no later file takes a deleted entry's place.
    for (const tagRecycledCase& c : kRecycled) {
        const std::string key = std::string(c.key) + ".txt";
        if (c.emptied && !RunMtool("mdel", volume, {emptied + "/$R" + key, emptied + "/$I" + key})) return false;
    }
    return true;
}

int64_t LinkIdNamed(CDRProductAdapter& adapter, Item* folder, const std::string& name)
{
    // Returns -1 when the folder is null or no record in its list has the name.
    for (tagFILE_LINK* link = folder ? static_cast<tagPATH_ITEM_DATA*>(folder->data)->files : nullptr; link;
         link = link->next) {
        const CDRRefPtr<IDRFileInfo> record =
            CDRRefPtr<IDRFileInfo>::Adopt(adapter.GetFileInfo(static_cast<unsigned long long>(link->fileId)));
        if (record && RecordNameUtf8(record.Get()) == name) return link->fileId;
    }
    return -1;
}

Item* FolderAt(Item* from, const std::string& path)
{
    size_t start = 0;
    while (from && start < path.size()) {
        // npos is clamped to the size, so the last segment runs to the end. For example,
        // "Users/user/Music" takes three FindFolder steps.
        const size_t slash = std::min(path.find('/', start), path.size());
        from = FindFolder(from->children, path.substr(start, slash - start));
        start = slash + 1;
    }
    return from;
}

}  // namespace

// A file rebuilt from a recycle-bin record, still in the bin or deleted with
// it, takes the name its record gives and reads the data of its recycled
// item: in the preview and the single-file copy (a read of the file) and in
// a recovery of the whole volume, which writes each file once, under its
// former path, and tells each file it writes.
TEST(RecycledFilesScan, ComeBackUnderTheirFormerNamesWithTheirData)
{
    CTestFolder folder;
    const std::string volume = folder.File("recycled.img");
    const std::string disk = folder.File("disk.img");
    ASSERT_TRUE(MakeRecycledFilesVolume(folder, volume));
    ASSERT_TRUE(MakeDiskAroundVolume(disk, volume, "c"));
    CDRRefPtr<CDRProductAdapter> adapter = MakeImageAdapter(folder, {disk});
    ASSERT_TRUE(adapter);
    tagRecordingViews views;
    const tagFreeViewsOnExit freeViews{*adapter, views};
    ASSERT_TRUE(ScanVolumeOfDisk(*adapter, views));
    Item* bin = FindFolder(views.pathTree.Subtree(), "Recycle Bin");
    ASSERT_TRUE(bin);

    for (const tagRecycledCase& c : kRecycled) {
        SCOPED_TRACE(c.why);
        const int64_t id = LinkIdNamed(*adapter, FolderAt(bin, c.formerFolder), Leaf(c.former));
        ASSERT_NE(id, -1) << "listed under its former path and name";
        // The buffer has 16 spare bytes, so a read that returned more than the recycled data would
        // show up in length.
        std::string read(c.bytes + 16, '\0');
        const int length =
            adapter->ReadFileBuf(static_cast<unsigned long long>(id), reinterpret_cast<unsigned char*>(&read[0]),
                                 read.size(), 0, read.size());
        // The length must be the recycled item's size, even for the deleted entries of the emptied
        // bin.
        ASSERT_EQ(length, static_cast<int>(c.bytes));
        EXPECT_EQ(read.substr(0, c.bytes), PatternFiller(c.bytes, c.seed));
    }

    // The page sizes the outcome list by the selection's count of files.
    TickWholeTree(views.pathTree);
    unsigned long long largest = 0, total = 0, maximum = 0;
    unsigned int selected = 0;
    g_countingAdapter = adapter.Get();
    {
        const CSlotOverride<DRFacadeAdapterLookup> lookup(&GetFacadeAdapterLookup, &SetFacadeAdapterLookup,
                                                          &CountingAdapter);
        // Fills selected with the count of ticked files; the run and its outcome list are sized by
        // it.
        GetFileSize(largest, total, maximum, selected, views.Info(), kTreePath, 0, 1);
    }
    g_countingAdapter = nullptr;
    ASSERT_GT(selected, 0u);
    CTestFolder destination;
    CRecoveryRun run(selected);
    ASSERT_TRUE(run.Run(*adapter, destination.Path() + "/", kPathTreeWord, views.Info(), selected));
    const std::map<std::string, std::string> written = FilesBelow(destination.Path());
    for (const tagRecycledCase& c : kRecycled) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> copies;
        for (const auto& file : written)
            if (Leaf(file.first) == Leaf(c.former)) copies.push_back(file.first);
        ASSERT_EQ(copies.size(), 1u) << "written once, where its record says it was";
        const std::string tail = std::string(c.formerFolder) + "/" + Leaf(c.former);
        // The written path must end with the former folder and the name. min guards the case where
        // the path is shorter than that tail.
        EXPECT_EQ(copies[0].substr(copies[0].size() - std::min(copies[0].size(), tail.size())), tail);
        EXPECT_EQ(written.at(copies[0]), PatternFiller(c.bytes, c.seed));
    }
    EXPECT_EQ(run.progress.nextIndex.load(), selected) << "one outcome per selected file";
    // One outcome row per written file, and each of them must be kOutcomeSuccess.
    EXPECT_EQ(written.size(), run.Outcomes().size()) << "every file written has its row";
    for (const tagRecoveryOutcome& outcome : run.Outcomes())
        EXPECT_EQ(outcome.outcome, kOutcomeSuccess) << outcome.name;
}
