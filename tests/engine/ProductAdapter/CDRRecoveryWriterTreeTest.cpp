// The recovery writer's walk of the ticked tree and list: what is copied
// under which folder name, what the progress record says, and when it stops.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileSystem/CDRFileSystem.h"
#include "ProductAdapter/CDRRecoveryWriter.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RawImageStore.h"
#include "RecoveryRun.h"
#include "RecoveryWriterBed.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;

constexpr uint32_t kListWord = 1u | 2u;

// Eleven files go under a folder itself named "../../outside". The expected names show the rules:
// '/' and '\' become '_', control characters become '_', "." and ".." get a leading '_', and a
// repeated name gets "(1)" before its extension. Because "a/b.txt" and "a\\b.txt" both become
// "a_b.txt", the second one written is "a_b(1).txt".
TEST_F(RecoveryWriterTest, HostileNamesStayInsideTheDestination)
{
    const long long folder = m_raw->Add(-1, kDRFileTypeFolder, "../../outside", 0, 0);
    const std::vector<std::string> names = {
        "../../escape.txt",
        "a/b.txt",
        "a\\b.txt",
        "..",
        ".",
        std::string("ctl\x01\x7f.txt"),
        std::string(300, 'x') + ".jpg",
        "photo.jpg",
        "photo.jpg",
        "notes",
        "notes",
    };
    // Each file gets its own pair of values (2+i, 100+i), so no two files share the same settings.
    for (size_t i = 0; i < names.size(); ++i) m_raw->Add(folder, kDRFileTypeFile, names[i], 2 + i, 100 + i);
    Build();

    CTestFolder outer;
    const std::string destination = outer.File("dest");
    ASSERT_TRUE(RunTool({"mkdir", destination}));
    CRecoveryRun run;
    // The last argument is the number of files the run expects, one for each name.
    ASSERT_TRUE(run.Run(*m_adapter, destination + "/", kPathTreeWord, m_views.Info(), names.size()));

    // Only the destination folder is in the outer folder; every file is below it.
    EXPECT_EQ(FilesBelow(outer.Path()).size(), FilesBelow(destination).size());
    std::vector<std::string> leaves;
    for (const auto& file : FilesBelow(destination)) {
        const std::string& path = file.first;
        // No written path may keep a "../" part, whether it came from the folder name or from a
        // file name.
        EXPECT_EQ(path.find("../"), std::string::npos) << path;
        leaves.push_back(path.substr(path.rfind('/') + 1));
    }
    std::sort(leaves.begin(), leaves.end());
    // Of 300 'x' plus ".jpg" (304 characters), the expected name keeps 251 'x' and the extension,
    // 255 characters in all. Both lists are sorted, so the test does not depend on which duplicate
    // is written first.
    const std::vector<std::string> expected = [&] {
        std::vector<std::string> e = {".._.._escape.txt",
                                      "a_b.txt",
                                      "a_b(1).txt",
                                      "_..",
                                      "_.",
                                      "ctl__.txt",
                                      std::string(251, 'x') + ".jpg",
                                      "photo.jpg",
                                      "photo(1).jpg",
                                      "notes",
                                      "notes(1)"};
        std::sort(e.begin(), e.end());
        return e;
    }();
    EXPECT_EQ(leaves, expected);
    // One outcome row for each file, eleven in all.
    ASSERT_EQ(run.Outcomes().size(), names.size());
    // Each row names the file as it was written, "(n)" and all.
    std::vector<std::string> shown;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) {
        EXPECT_EQ(outcome.outcome, kOutcomeSuccess) << outcome.name;
        shown.push_back(outcome.name);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
}

// Here the run is given two files: one with 1300 bytes and one with zero bytes.
TEST_F(RecoveryWriterTest, FilesAreCopiedAndTheProgressRecordFilled)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "report.txt", 3, 1300);
    m_raw->Add(docs, kDRFileTypeFile, "empty.bin", 9, 0);
    Build();

    CTestFolder destination;
    CRecoveryRun run(1);  // fewer slots than files: the count still counts every file
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kPathTreeWord, m_views.Info(), 2));
    const std::map<std::string, std::string> files = FilesBelow(destination.Path());
    std::map<std::string, std::string> byName;
    for (const auto& file : files) byName[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    EXPECT_EQ(byName["report.txt"], Bytes(3, 1300));
    ASSERT_TRUE(byName.count("empty.bin"));
    // nextIndex reaches 2 although only one outcome row was kept, so the index counts files and
    // not rows.
    EXPECT_EQ(run.progress.nextIndex.load(), 2u);
    ASSERT_EQ(run.Outcomes().size(), 1u);
    // 1300 from report.txt plus 0 from empty.bin.
    EXPECT_EQ(run.progress.bytesDone, 1300u);
    // No file is still in progress once the run has ended.
    EXPECT_EQ(run.progress.currentFileSize.load(), 0u);
    unsigned long long total = 0;
    // left starts at 9 so the test shows that GetRecoverProgress overwrites it with 0.
    unsigned long long left = 9;
    m_adapter->GetRecoverProgress(total, left);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(left, 0u);
}

// The tree shows each counted folder with its file count ("Docs(1Files)");
// the recovered folder takes the folder's own name, even one that looks
// like a count.
TEST_F(RecoveryWriterTest, FoldersAreNamedWithoutTheFileCountsTheTreeShows)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    const long long odd = m_raw->Add(docs, kDRFileTypeFolder, "Odd(7Files)", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "report.txt", 3, 100);
    m_raw->Add(odd, kDRFileTypeFile, "inner.txt", 4, 200);
    Build();
    // GetFileSubFolder adds the "(nFiles)" suffix to each item's text, so the subfolder shows as
    // "Odd(7Files)(1Files)".
    for (Item* item : m_views.pathTree.Subtree()) GetFileSubFolder(&m_views.pathTree, item);
    bool counted = false;
    for (Item* item : m_views.pathTree.Subtree()) counted |= item->text == "Odd(7Files)(1Files)";
    ASSERT_TRUE(counted) << "the tree shows the counts";

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kPathTreeWord, m_views.Info(), 2));
    std::vector<std::string> paths;
    // Drops the first path part, so the paths start at Docs.
    for (const auto& file : FilesBelow(destination.Path()))
        paths.push_back(file.first.substr(file.first.find('/') + 1));
    // FilesBelow returns a sorted map, and 'O' sorts before 'r', so the Odd folder's file comes
    // first.
    EXPECT_EQ(paths, (std::vector<std::string>{"Docs/Odd(7Files)/inner.txt", "Docs/report.txt"}));
}

TEST_F(RecoveryWriterTest, OnlyTickedFoldersAreWalked)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    const long long pics = m_raw->Add(-1, kDRFileTypeFolder, "Pics", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "skip.txt", 3, 100);
    m_raw->Add(pics, kDRFileTypeFile, "keep.jpg", 4, 200);
    m_raw->Add(-1, kDRFileTypeFile, "top.txt", 5, 300);
    Build();
    // Everything ticked, then the root, the volume and Docs unticked again.
    for (Item* item : m_views.pathTree.Subtree())
        if (item->text.rfind("Pics", 0) != 0) item->check = kItemUnchecked;
    Item* volume = nullptr;
    for (Item* item : m_views.pathTree.Subtree())
        if (item->text.rfind("RAW", 0) == 0) volume = item;
    ASSERT_TRUE(volume);
    volume->check = kItemPartlyChecked;                            // a folder partly ticked is walked
    static_cast<tagPATH_ITEM_DATA*>(volume->data)->checkBits = 0;  // but its own file is not ticked

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kPathTreeWord, m_views.Info(), 1));
    std::vector<std::string> names;
    for (const auto& file : FilesBelow(destination.Path()))
        names.push_back(file.first.substr(file.first.rfind('/') + 1));
    // skip.txt is left out because Docs is unticked. top.txt is left out because the volume's
    // checkBits are 0, even though the volume is partly ticked and still walked.
    EXPECT_EQ(names, (std::vector<std::string>{"keep.jpg"}));
}

TEST_F(RecoveryWriterTest, TickedListRowsAreRecoveredUnderTheirPath)
{
    const long long camera = m_raw->Add(-1, kDRFileTypeFolder, "Camera", 0, 0);
    m_raw->Add(camera, kDRFileTypeFile, "one.jpg", 4, 600);
    m_raw->Add(camera, kDRFileTypeFile, "two.jpg", 6, 700);
    Build();
    Item* cameraItem = nullptr;
    for (Item* item : m_views.pathTree.Subtree())
        if (item->text.rfind("Camera", 0) == 0) cameraItem = item;
    ASSERT_TRUE(cameraItem);
    // ShowTreeChild fills the list with Camera's files and returns 0 on success.
    ASSERT_EQ(ShowTreeChild(cameraItem, kTreePath, m_views.Info(), 1, m_adapter.Get()), 0);
    // Tick every row, so the list word picks up both files.
    for (int row = 0; row < m_views.list.GetItemCount(); ++row) m_views.list.SetCheck(row, kItemChecked);

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kListWord, m_views.Info(), 2));
    const std::map<std::string, std::string> files = FilesBelow(destination.Path());
    // List rows are written under their volume and folder path, not flat in the destination.
    EXPECT_EQ(files.at("RAW/Camera/one.jpg"), Bytes(4, 600));
    EXPECT_EQ(files.at("RAW/Camera/two.jpg"), Bytes(6, 700));
}

TEST_F(RecoveryWriterTest, AStopRequestEndsTheWalkBeforeTheNextFile)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "a.txt", 3, 100);
    Build();
    CTestFolder destination;
    tagRecoverProgessInfo progress;
    // stop is already true before the walk starts, so RecoverTree copies nothing, returns 0 and
    // leaves nextIndex at 0.
    std::atomic<bool> stop{true};
    CDRRecoveryWriter writer(*m_adapter, CDRRecoveryDestination(destination.Path()), tagCALLFUNCTIONPARA{kPathTreeWord},
                             m_views.Info(), &progress, &stop);
    EXPECT_EQ(writer.RecoverTree(m_views.pathTree.GetRootItem()), 0);
    EXPECT_EQ(progress.nextIndex.load(), 0u);
    EXPECT_TRUE(FilesBelow(destination.Path()).empty());

    // Between blocks: a stream is left unfinished and says so.
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(CreateBufferIndexStream("abc", 3));
    // The same stop flag makes CopyStream return kStopped for a three-byte stream.
    EXPECT_EQ(writer.CopyStream(1, stream.Get(), 3, 1), CDRRecoveryWriter::eCopy::kStopped);
}

// A ticked folder with no file written below it (an empty one, or one
// holding only empty folders) leaves no folder behind; every folder made
// holds a recovered file below it.
TEST_F(RecoveryWriterTest, FoldersWithNoFileBelowAreNotLeft)
{
    // Only Docs holds a file. Empty has nothing in it, and Outer holds only the empty folder
    // Inner.
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "report.txt", 3, 100);
    m_raw->Add(-1, kDRFileTypeFolder, "Empty", 0, 0);
    const long long outer = m_raw->Add(-1, kDRFileTypeFolder, "Outer", 0, 0);
    m_raw->Add(outer, kDRFileTypeFolder, "Inner", 0, 0);
    Build();

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(*m_adapter, destination.Path() + "/", kPathTreeWord, m_views.Info(), 1));
    const std::map<std::string, std::string> files = FilesBelow(destination.Path());
    ASSERT_EQ(files.size(), 1u);
    const std::string report = files.begin()->first;
    ASSERT_EQ(report.substr(report.rfind('/') + 1), "report.txt");
    // Each folder must be a leading part of report.txt's path. This means only ancestors of that
    // file exist, and Empty, Outer and Inner are absent.
    for (const std::string& folder : FoldersBelow(destination.Path()))
        EXPECT_EQ(report.rfind(folder + "/", 0), 0u) << folder << " holds no recovered file";
}

}  // namespace
