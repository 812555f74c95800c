/*
 * Tests the rename step: CheckFileName replacing forbidden characters, the adapter's rename task
 * run over a hand-filled record store, and the renaming of carved pictures after a deep scan of a
 * FAT32 image. Each task is started with StartTask and kTaskRename, then waited on through
 * RunRenameTask. Tests read GetNeedRenameFiles before a run and GetRenameCompletedFiles after it.
 * CarvedNames records the ids and names of carved records before renaming, so each record can be
 * looked up again and its new name compared with the old one.
 */
#include "ProductAdapter/CDRRenameFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AdapterScanTest.h"
#include "CalendarTicks.h"
#include "DiskImageTools.h"
#include "MetadataImages.h"
#include "ProductAdapter/DRRecordName.h"

using namespace NORV;

namespace {

// Each rename task gets up to 60000 ms to finish.
constexpr unsigned int kWaitMilliseconds = 60000;
// The file type that the tests below expect the rename task to count and rename, as opposed to
// kDRFileTypeCarved.
constexpr int kCarvedWithEnd = 21;

// Returns true only if a task was created, Wait returned within the limit, and the task ended as
// kTaskFinished. The && stops at a null task before Wait is called.
bool RunRenameTask(CDRProductAdapter& adapter)
{
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter.StartTask(nullptr, 0, kTaskRename));
    return task && task->Wait(kWaitMilliseconds) && task->GetState() == kTaskFinished;
}

// CheckFileName rewrites the name in place and returns how many characters it replaced.
TEST(CheckFileNameTest, ForbiddenCharactersBecomeTildes)
{
    struct Case {
        const char* why;
        std::string name;
        unsigned int replaced;
        std::string expected;
    };
    // The second case lists twelve forbidden characters: tab, newline, carriage return, '"', '*',
    // '/', ':', '<', '>', '?', '|' and '\'. The '.' before "txt" is kept. Multi-byte UTF-8
    // sequences pass through unchanged.
    const Case kCases[] = {
        {"colon, slash and angle brackets", "Report: Q1/Q2 <final>.doc", 4, "Report~ Q1~Q2 ~final~.doc"},
        {"every forbidden character", "\t\n\r\"*/:<>?|\\.txt", 12, "~~~~~~~~~~~~.txt"},
        {"nothing to replace", "Caf\xC3\xA9 1.jpg", 0, "Caf\xC3\xA9 1.jpg"},
        {"accents kept beside a replacement", "\xC3\x89t\xC3\xA9?.png", 1, "\xC3\x89t\xC3\xA9~.png"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::string name = c.name;
        EXPECT_EQ(CheckFileName(name), c.replaced);
        EXPECT_EQ(name, c.expected);
    }
}

class RenameTaskTest : public CAdapterScanTest {};

TEST_F(RenameTaskTest, CarvedFilesWithAnEndAreRenamedOnceAndCounted)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long raw = store.Add(disk, kDRFileTypeFolder, "Raw");
    const long long deeper = store.Add(raw, kDRFileTypeFolder, "Deeper");
    const long long pdf = store.Add(raw, kCarvedWithEnd, "Q1: plan.pdf", 10);
    const long long heic = store.Add(deeper, kCarvedWithEnd, "7:1.heic", 10);
    const long long open = store.Add(raw, kDRFileTypeCarved, "a:b.pdf", 10);
    const long long plain = store.Add(raw, kDRFileTypeFile, "c:d.pdf", 10);
    const long long done = store.Add(deeper, kCarvedWithEnd, "e:f.pdf", 10);
    // done is marked as renamed before the task runs.
    store.Get(done)->SetIsReNamed(1);
    Rebuild(store);
    // Three files are counted: pdf, heic and done, all of kCarvedWithEnd type, including the one
    // already marked. The open carved file and the plain file are not counted.
    EXPECT_EQ(m_adapter->GetNeedRenameFiles(), 3u);

    ASSERT_TRUE(RunRenameTask(*m_adapter));
    EXPECT_EQ(m_adapter->GetRenameCompletedFiles(), 3u) << "carved files with an end, renamed ones included";
    // The colon becomes a tilde, and the record is then marked as renamed.
    EXPECT_EQ(RecordNameUtf8(store.Get(pdf).Get()), "Q1~ plan.pdf");
    EXPECT_EQ(store.Get(pdf)->IsReNamed(), 1);
    // No handler for the extension: nothing changes, not even the mark.
    EXPECT_EQ(RecordNameUtf8(store.Get(heic).Get()), "7:1.heic");
    EXPECT_EQ(store.Get(heic)->IsReNamed(), 0);
    EXPECT_EQ(RecordNameUtf8(store.Get(open).Get()), "a:b.pdf");
    EXPECT_EQ(RecordNameUtf8(store.Get(plain).Get()), "c:d.pdf");
    // done keeps its colon because it was already marked.
    EXPECT_EQ(RecordNameUtf8(store.Get(done).Get()), "e:f.pdf");

    // A second run counts the files again and renames nothing twice.
    ASSERT_TRUE(RunRenameTask(*m_adapter));
    // The completed count adds up across runs: 3 from the first run plus 3 from the second.
    EXPECT_EQ(m_adapter->GetRenameCompletedFiles(), 6u);
    EXPECT_EQ(RecordNameUtf8(store.Get(pdf).Get()), "Q1~ plan.pdf");
}

// With no carved-with-end records, neither count moves.
TEST_F(RenameTaskTest, WithoutCarvedFilesBothCountsStayZero)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long folder = store.Add(disk, kDRFileTypeFolder, "Docs");
    store.Add(folder, kDRFileTypeFile, "notes.txt", 10);
    Rebuild(store);
    EXPECT_EQ(m_adapter->GetNeedRenameFiles(), 0u);
    ASSERT_TRUE(RunRenameTask(*m_adapter));
    EXPECT_EQ(m_adapter->GetRenameCompletedFiles(), 0u);
}

// Carved files of a deep scan, renamed from their content.
struct tagCarvedName {
    unsigned long long id;
    std::string name;
};

// Walks every tree item's linked list of file ids and skips items that have no data. It keeps only
// records whose type is kCarvedWithEnd, in the order of the walk.
std::vector<tagCarvedName> CarvedNames(CDRProductAdapter& adapter, CRecordingTreeCtrl& tree)
{
    std::vector<tagCarvedName> names;
    for (CRecordingTreeCtrl::Item* item : tree.Subtree()) {
        const auto* data = static_cast<const tagPATH_ITEM_DATA*>(item->data);
        if (!data) continue;
        for (const tagFILE_LINK* link = data->files; link; link = link->next) {
            const unsigned long long id = static_cast<unsigned long long>(link->fileId);
            CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(adapter.GetFileInfo(id));
            if (record && record->GetFileType() == kCarvedWithEnd) names.push_back({id, RecordNameUtf8(record.Get())});
        }
    }
    return names;
}

TEST(RenameAfterDeepScanTest, CarvedPicturesAreNamedFromTheirMetadata)
{
    CTestFolder folder;
    const std::string image = folder.File("volume.img");
    // A 40 MiB FAT32 image with 512-byte sectors.
    ASSERT_TRUE(MakeFat32Image(image, 40ull * 1024 * 1024, 512, 1));
    // According to the checks below, the date under 36867 becomes the create time, the date under
    // 306 becomes the modify time, and 271 and 272 give "Canon" and "EOS 5D".
    const Bytes exif = BuildTiff(false, {{271, "Canon"}, {272, "EOS 5D"}, {306, "2019:05:04 13:22:10"}},
                                 {{36867, "2018:12:31 23:59:58"}});
    const Bytes photo = BuildJpeg({ExifSegment(exif), CommentSegment("Trip")});
    const Bytes plain = BuildJpeg({});
    const Bytes png = BuildPng({PngText("Title", "Holiday"), PngText("CreationTime", "2020-07-08T09:10:11")});
    const std::string a = folder.Write("a.jpg", std::string(photo.begin(), photo.end()));
    const std::string b = folder.Write("b.jpg", std::string(plain.begin(), plain.end()));
    const std::string c = folder.Write("c.png", std::string(png.begin(), png.end()));
    // Deleted, so their bytes lie in free clusters where carving finds them.
    ASSERT_TRUE(RunMtool("mcopy", image, {a, b, c, "::"}));
    ASSERT_TRUE(RunMtool("mdel", image, {"::a.jpg", "::b.jpg", "::c.png"}));

    CDRRefPtr<IDRDevice> device = OpenImageDevice(image);
    ASSERT_TRUE(device);
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    tagRecordingViews views;
    tagFreeViewsOnExit freeViews{*adapter, views};
    // The scan must finish rebuilding the tree before the carved records can be read from
    // views.pathTree.
    CDRRefPtr<IDRTaskCtrl> scan = StartTestScan(*adapter, device.Get(), views);
    ASSERT_TRUE(scan);
    scan->StartTask();
    ASSERT_TRUE(WaitForRebuild(*adapter));

    const std::vector<tagCarvedName> before = CarvedNames(*adapter, views.pathTree);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(adapter->GetNeedRenameFiles(), 3u);
    ASSERT_TRUE(RunRenameTask(*adapter));
    EXPECT_EQ(adapter->GetRenameCompletedFiles(), 3u);

    std::map<std::string, std::string> renamed;  // kind of file -> new name, checked against the old
    for (const tagCarvedName& old : before) {
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(adapter->GetFileInfo(old.id));
        ASSERT_TRUE(record);
        const std::string name = RecordNameUtf8(record.Get());
        SCOPED_TRACE(old.name + " -> " + name);
        EXPECT_EQ(record->IsReNamed(), 1);
        // The photo's new name is the comment "Trip", then make and model joined with spaces
        // removed, then "_" and the old name. Its size is also trimmed to the JPEG's own length.
        if (name == "Trip_CanonEOS5D_" + old.name) {
            renamed["photo"] = name;
            EXPECT_EQ(record->GetCreateTime(), TicksOf(2018, 12, 31, 23, 59, 58));
            EXPECT_EQ(record->GetModifyTime(), TicksOf(2019, 5, 4, 13, 22, 10));
            EXPECT_EQ(record->GetFileSize(), photo.size());
        } else if (name == "Holiday_" + old.name) {
            renamed["png"] = name;
            EXPECT_EQ(record->GetCreateTime(), TicksOf(2020, 7, 8, 9, 10, 11));
        } else if (name == old.name) {
            renamed["plain"] = name;
        }
    }
    EXPECT_EQ(renamed.size(), 3u);
    // The plain JPEG's carved name, which is left unchanged, starts with "IMG_".
    EXPECT_EQ(renamed["plain"].compare(0, 4, "IMG_"), 0);
}

}  // namespace
