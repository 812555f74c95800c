// The models filled by a real scan of a FAT32 image made here, offered to
// the scan driver as a disk; the content reader and the thumbnails read the
// scanned files through the facade.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "CErrorDataWidget.h"
#include "CFilePreviewDialog.h"
#include "CImagePreviewWidget.h"
#include "CReadDataThread.h"
#include "CTextPreviewWidget.h"
#include "DiskImageTools.h"
#include "ExportSelection.h"
#include "FailingReadHolder.h"
#include "FileSystem/IDRFileSystem.h"
#include "ImageDiskScan.h"
#include "ListRowRecord.h"
#include "ModalDialog.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ScanDriverTestBed.h"
#include "ScannedModelsTest.h"
#include "Screenshot.h"
#include "SlotOverride.h"
#include "TestPictures.h"
#include "WorkflowVocabulary.h"

using namespace NORV;

namespace {

// 30 × kMiB = 31457280, the size kThirtyMiB spells out.
constexpr uint64_t kMiB = 1024 * 1024;
// The preview's size limit: exact.txt is exactly this long and over.txt one byte longer, so the
// two sit on either side of it.
constexpr unsigned long long kThirtyMiB = 31457280;
// Room for the two 30 MiB files; mtools takes it as FAT32 with 1-sector clusters.
constexpr uint64_t kVolumeBytes = 72 * kMiB;

// length 'a' characters with NULs at the given positions, each of which must be below length;
// ZerosAt(2000, {0, 512}) starts with a NUL and has another at 512.
std::string ZerosAt(size_t length, std::initializer_list<size_t> zeros)
{
    std::string text(length, 'a');
    for (size_t at : zeros) text[at] = '\0';
    return text;
}

// FAT dates of a short directory entry, written straight into the image:
// the access date at 18, the write date at 24.
bool SetFatDates(const std::string& image, const std::string& shortName, uint16_t access, uint16_t write)
{
    // The whole volume, kVolumeBytes long, so every directory entry is searched.
    const std::vector<uint8_t> bytes = ReadFileBytes(image, 0, kVolumeBytes);
    const std::string all(bytes.begin(), bytes.end());
    // The 11-byte short name opens its 32-byte FAT entry, and the first match is taken as that
    // entry.
    const size_t at = all.find(shortName);
    if (at == std::string::npos) return false;
    // FAT stores each date little-endian, low byte first.
    return WriteFileBytes(image, at + 18, {uint8_t(access), uint8_t(access >> 8)}) &&
           WriteFileBytes(image, at + 24, {uint8_t(write), uint8_t(write >> 8)});
}

uint16_t FatDate(int year, int month, int day)
{
    // Years since 1980 in bits 9–15, the month in bits 5–8, the day in bits 0–4: 2024-1-1 gives
    // (44 << 9) | (1 << 5) | 1 = 22561.
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

class ScannedResultsTest : public CScannedModelsTest {
protected:
    // Every case passes the suite's statics, so each one builds its own driver over the disk made
    // once in SetUpTestSuite.
    ScannedResultsTest() : CScannedModelsTest(s_folder, s_disk, s_made) {}

    // A row without a file record reads as a non-file; the test deletes it
    // before the listing's own rows go.
    void AddNonFileRow(tagLIST_ROW_DATA& record, const char* name)
    {
        // With third filled with all ones, the cases below expect the row to read as a non-file.
        record.third = ~0ull;
        tagLISTITEM row;
        row.pszText = const_cast<char*>(name);
        row.lParam = &record;
        m_list.InsertItem(&row);
    }

    static void SetUpTestSuite()
    {
        // The folder lasts for the whole suite and is deleted in TearDownTestSuite.
        s_folder = new CTestFolder();
        const std::string volume = s_folder->File("fat32.img");
        const std::string disk = s_folder->File("disk.img");
        // clang-format off
        const std::map<std::string, std::string> files = {
            {"wide.png", PngBytes(1000, 500)},
            {"tall.png", PngBytes(60, 87)},
            {"flat.png", PngBytes(88, 10)},
            {"w640.png", PngBytes(640, 480)},
            {"w590.png", PngBytes(590, 300)},
            {"utf8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 \xE4\xB8\x96\xE7\x95\x8C"},
            {"utf16.txt", std::string("\xFF\xFE\x41\x00\x42\x00", 6)},
            {"blank.txt", ZerosAt(2000, {0, 512})},
            {"zerofirst.txt", ZerosAt(2000, {0})},
            {"exact.txt", std::string(kThirtyMiB, 'e')},
            {"over.txt", std::string(kThirtyMiB + 1, 'o')},
            {"oldmod.txt", "modified 2001, read 2024"},
            {"newmod.txt", "modified 2010, read 2002"},
            {"gone.txt", "deleted"},
        };
        // clang-format on
        std::vector<std::string> paths;
        // Written in the map's order, which sorts by name.
        for (const auto& file : files) paths.push_back(s_folder->Write(file.first, file.second));
        // "::" is mtools' name for the volume's root, taken by mcopy as the destination after the
        // files.
        paths.push_back("::");
        // The chain stops at the first failing step, and s_made stays false, so every case fails
        // in SetUp. gone.txt is deleted so that it stays behind as a deleted entry. The two date
        // writes make write and access dates disagree: oldmod is written in 2001 and read in 2024,
        // newmod the other way round. A sort by modification therefore differs from one by access.
        s_made = MakeFat32Image(volume, kVolumeBytes, 512, 1) && RunMtool("mcopy", volume, paths) &&
                 RunMtool("mdel", volume, {"::gone.txt"}) &&
                 SetFatDates(volume, "OLDMOD  TXT", FatDate(2024, 1, 1), FatDate(2001, 1, 1)) &&
                 SetFatDates(volume, "NEWMOD  TXT", FatDate(2002, 1, 1), FatDate(2010, 1, 1)) &&
                 MakeDiskAroundVolume(disk, volume, "c");
        // Only the disk is read from here on; the rest would hold the space twice.
        paths.pop_back();
        // Once "::" is popped, the loose files and the bare volume are removed and only the disk
        // stays.
        paths.push_back(volume);
        for (const std::string& path : paths) std::remove(path.c_str());
        // In map order, the same order the files were written in.
        for (const auto& file : files) s_names.push_back(file.first);
        s_disk = disk;
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    // Lists the folder of the path tree that holds the fixture's files.
    bool ListRoot()
    {
        // Searches the path tree breadth-first, three levels deep at most, for the folder that
        // lists wide.png.
        std::vector<void*> level;
        for (int i = 0; i < m_pathTree.invisibleRootItem()->rowCount(); ++i)
            level.push_back(m_pathTree.invisibleRootItem()->child(i));
        for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
            std::vector<void*> next;
            for (void* item : level) {
                // Emptied before each listing so that RowOf only sees this folder's rows.
                m_driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
                if (m_driver->StartShowTreeChild(item, kTreePath, Views(), 0) != 0 ||
                    !WaitForTaskEnd(*m_driver, kThreadListing))
                    return false;
                if (RowOf("wide.png") >= 0) {
                    // Reads and previews take their tree and models from m_CallPara and
                    // m_TreeListInfo, so these are pointed at this folder and these models, with
                    // the tree type shifted two bits left into word.
                    m_pathTree.m_pSelectedItem = item;
                    m_list.m_CallPara->word = static_cast<uint32_t>(kTreePath) << 2;
                    *m_list.m_TreeListInfo = Views();
                    return true;
                }
                for (int i = 0; i < static_cast<QStandardItem*>(item)->rowCount(); ++i)
                    next.push_back(static_cast<QStandardItem*>(item)->child(i));
            }
            level.swap(next);
        }
        // No folder within three levels listed the fixture.
        return false;
    }

    int RowOf(const std::string& name)
    {
        // Compares the name role of each row in turn and returns the first match, or -1 when no
        // row matches.
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            if (m_list.data(m_list.index(row), QListModelCommon::kRoleName).toString().toStdString() == name)
                return row;
        return -1;
    }

    tagSTD_FILEINFO InfoOf(int row)
    {
        tagSTD_FILEINFO info;
        // The row's record is reduced to its file id, and that id fills a std file info.
        FileInfoFdt2Std(&info, RowRecordFileId(m_list.GetItemData(row)));
        return info;
    }

    std::unique_ptr<CReadDataThread> Read(const std::string& name)
    {
        const int row = RowOf(name);
        // Sized by the file's own size; Start and then Wait make the read synchronous, so the
        // result is ready on return.
        auto reader = std::make_unique<CReadDataThread>(nullptr, row, InfoOf(row).size, *m_list.m_CallPara, Views());
        reader->Start();
        reader->Wait();
        return reader;
    }

    // The preview of one listed file, its reader already started.
    CFilePreviewDialog* Preview(const std::string& name)
    {
        const int row = RowOf(name);
        // The caller owns the dialog and deletes it, unless exec ends with a dialog that deletes
        // itself.
        return new CFilePreviewDialog(
            nullptr, QString::fromStdString("/" + name), row, InfoOf(row).size,
            tagExportSelection{kTreePath, &m_list, &m_pathTree, &m_typeTree, &m_deletedTree, false});
    }

    // The page shown once the reader has ended.
    static QWidget* ResultPage(CFilePreviewDialog* dialog)
    {
        // The dialog holds a single page until the reader ends, so a second one means the result
        // page was added; null after 20 seconds.
        if (!QTest::qWaitFor([dialog] { return dialog->Pages()->count() > 1; }, 20000)) return nullptr;
        return dialog->Pages()->currentWidget();
    }

    static CTestFolder* s_folder;
    static bool s_made;
    static std::string s_disk;
    static std::vector<std::string> s_names;
};

CTestFolder* ScannedResultsTest::s_folder = nullptr;
bool ScannedResultsTest::s_made = false;
std::string ScannedResultsTest::s_disk;
std::vector<std::string> ScannedResultsTest::s_names;

TEST_F(ScannedResultsTest, ListAndTreesHoldTheFixture)
{
    ASSERT_TRUE(ListRoot());
    for (const std::string& name : s_names) {
        SCOPED_TRACE(name);
        // A deleted FAT entry has lost its first letter.
        ASSERT_GE(RowOf(name == "gone.txt" ? "#one.txt" : name), 0);
    }
    // Both sizes come through exactly at the 30 MiB boundary.
    EXPECT_EQ(InfoOf(RowOf("exact.txt")).size, kThirtyMiB);
    EXPECT_EQ(InfoOf(RowOf("over.txt")).size, kThirtyMiB + 1);
    // 14 files, gone.txt among them.
    EXPECT_EQ(m_list.GetFileItems(), s_names.size()) << "the deleted file included";
    // The file-type tree counts the five pictures twice: as files and as carved.
    QStandardItem* types = m_typeTree.invisibleRootItem()->child(0);
    ASSERT_TRUE(types && types->rowCount() == 2);
    // Five pictures counted twice make 10. The nine text files include gone.txt.
    EXPECT_EQ(types->child(0)->text(), QStringLiteral("Pictures(10Files)"));
    EXPECT_EQ(types->child(1)->text(), QStringLiteral("Text File(9Files)"));
    bool deletedFound = false;
    // Goes down the first child at each level of the deleted tree and lists it, stopping once the
    // listing shows "#one.txt".
    for (QStandardItem* item = m_deletedTree.invisibleRootItem()->child(0); item && !deletedFound;) {
        m_driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
        m_driver->StartShowTreeChild(item, kTreeDeleted, Views(), 0);
        ASSERT_TRUE(WaitForTaskEnd(*m_driver, kThreadListing));
        deletedFound = RowOf("#one.txt") >= 0;
        item = item->child(0);
    }
    EXPECT_TRUE(deletedFound);
}

// The scanned partition and the volume found on it bear one label; the path
// column, which the preview's path also reads, names it once.
TEST_F(ScannedResultsTest, APathNamesTheScannedVolumeOnce)
{
    ASSERT_TRUE(ListRoot());
    const int row = RowOf("wide.png");
    ASSERT_GE(row, 0);
    const QVariant path = m_list.index(row, kResultColumnPath).data(QListModelCommon::kRolePath);
    // "NO NAME" is the label FAT gives an unlabelled volume; it appears once, followed by a single
    // slash.
    EXPECT_EQ(path.toString().toStdString(), "NO NAME/");
}

TEST_F(ScannedResultsTest, TreeDeletionLeavesNoFreedRecordReachable)
{
    auto* root = static_cast<QStandardItem*>(m_pathTree.GetRootItem());
    ASSERT_TRUE(root);
    ASSERT_TRUE(m_pathTree.GetItemData(root));
    // The path tree is deleted without any listing made first.
    m_driver->DeleteAllTreeItem(&m_pathTree);
    EXPECT_EQ(root->model(), &m_pathTree) << "a top-level item stays";
    EXPECT_EQ(m_pathTree.GetItemData(root), nullptr) << "its record was freed";
    EXPECT_EQ(m_pathTree.GetCheck(root), 0);
    EXPECT_FALSE(root->hasChildren());
}

TEST_F(ScannedResultsTest, PreviewAnswersKindBeforeLength)
{
    ASSERT_TRUE(ListRoot());
    unsigned char* bytes = nullptr;
    int kind = -1, length = -1;
    // Returns 0 on success. bytes is allocated for the caller and released with
    // FreeMemoryForExternal.
    ASSERT_EQ(PrePareForPreview(RowOf("tall.png"), *m_list.m_CallPara, Views(), bytes, kind, length, nullptr, nullptr),
              0);
    EXPECT_EQ(kind, 4);
    // length is the whole file, the same size the listing reports.
    EXPECT_EQ(static_cast<unsigned long long>(length), InfoOf(RowOf("tall.png")).size);
    FreeMemoryForExternal(bytes);
}

TEST_F(ScannedResultsTest, ReaderResults)
{
    ASSERT_TRUE(ListRoot());
    struct Case {
        const char* name;
        int result;
        QString text;
    };
    // clang-format off
    const Case kCases[] = {
        {"exact.txt", CReadDataThread::kReadText, QString()},
        {"over.txt", CReadDataThread::kReadTooLarge, QString()},
        {"utf16.txt", CReadDataThread::kReadText, QString(QChar(0xFEFF)) + "A"},
        {"blank.txt", CReadDataThread::kReadFailed, QString()},
        {"zerofirst.txt", CReadDataThread::kReadText, QString()},
        {"utf8.txt", CReadDataThread::kReadText, QString::fromUtf8("\xEF\xBB\xBF" "caf\xC3\xA9 \xE4\xB8\x96\xE7\x95\x8C")},
        {"wide.png", CReadDataThread::kReadPicture, QString()},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto reader = Read(c.name);
        EXPECT_EQ(reader->GetReadResult(), c.result);
        // A null text in a case means only the result is checked.
        if (!c.text.isNull()) {
            ASSERT_TRUE(reader->GetText());
            EXPECT_EQ(*reader->GetText(), c.text);
        }
    }
    const auto stopped =
        std::make_unique<CReadDataThread>(nullptr, RowOf("tall.png"), 100, *m_list.m_CallPara, Views());
    // The stop is requested before Start, so the read ends as stopped without reading the file.
    stopped->RequestStop();
    stopped->Start();
    stopped->Wait();
    EXPECT_EQ(stopped->GetReadResult(), CReadDataThread::kReadStopped);
    // The callback, called on a reader that has stopped, returns 2.
    EXPECT_EQ(CReadDataThread::GetFileDataCallback(stopped.get()), 2);
}

TEST_F(ScannedResultsTest, ThumbnailsAndTheBusyReader)
{
    ASSERT_TRUE(ListRoot());
    // Thumbnails are asked for with table mode off.
    m_list.m_bTableMode = false;
    QPixmapCache::clear();  // the same image's files have the same keys in every test
    // Each finished or refused tile reports itself through dataChanged.
    QSignalSpy updates(&m_list, &QAbstractItemModel::dataChanged);
    struct Case {
        const char* name;
        QSize thumbnail;
        QColor shown;  // found in the thumbnail; invalid: not checked
    };
    const QColor kPicture(Qt::darkCyan);
    const QColor kText(Qt::black);
    // Pictures are fitted into 88 × 88: wide.png's 1000 × 500 becomes 88 × 44, while 60 × 87 and
    // 88 × 10 already fit. Text files get a full 88 × 88 tile.
    const Case kCases[] = {{"wide.png", QSize(88, 44), kPicture},
                           {"tall.png", QSize(60, 87), kPicture},
                           {"flat.png", QSize(88, 10), kPicture},
                           {"zerofirst.txt", QSize(88, 88), QColor()},
                           {"oldmod.txt", QSize(88, 88), kText}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QModelIndex index = m_list.index(RowOf(c.name));
        const QPixmap first = m_list.data(index, QListModelCommon::kRolePicture).value<QPixmap>();
        // The first request answers at once, without the thumbnail, and starts a read.
        EXPECT_NE(first.size(), c.thumbnail) << "the first request starts a read";
        // A picture no case reads, so it is never cached.
        const QModelIndex other = m_list.index(RowOf("w640.png"));
        m_list.data(other, QListModelCommon::kRolePicture);  // refused while busy
        ASSERT_TRUE(updates.wait(20000));
        // The read's own tile, then the refused one, asked to draw again.
        ASSERT_EQ(updates.size(), 2);
        // The tile that was read comes first, then the refused tile, which is asked to draw again.
        EXPECT_EQ(updates.takeFirst().at(0).toModelIndex(), index);
        EXPECT_EQ(updates.takeFirst().at(0).toModelIndex(), other) << "the refused request was forgotten";
        // The refused tile is not read on its own; it waits for a new request.
        EXPECT_FALSE(updates.wait(300)) << "a tile nobody asked for again was read";
        const QPixmap thumbnail = m_list.data(index, QListModelCommon::kRolePicture).value<QPixmap>();
        EXPECT_EQ(thumbnail.size(), c.thumbnail);
        if (c.shown.isValid()) {
            const QImage image = thumbnail.toImage().convertToFormat(QImage::Format_ARGB32);
            // A tolerance of 40 allows for the scaling.
            EXPECT_TRUE(HasColourNear(image, image.rect(), c.shown, 40));
        }
    }
    // A file the reader cannot show is read once.
    const QModelIndex blank = m_list.index(RowOf("blank.txt"));
    // blank.txt fails to read, yet its request still ends with one update.
    m_list.data(blank, QListModelCommon::kRolePicture);
    ASSERT_TRUE(updates.wait(20000));
    updates.clear();
    m_list.data(blank, QListModelCommon::kRolePicture);
    // A second request for it starts no new read, so no update follows.
    EXPECT_FALSE(updates.wait(300));
}

TEST_F(ScannedResultsTest, AnotherFileOrListingAtTheSameRowNeverShowsTheOldPicture)
{
    ASSERT_TRUE(ListRoot());
    m_list.m_bTableMode = false;
    QPixmapCache::clear();  // the same image's files have the same keys in every test
    QSignalSpy updates(&m_list, &QAbstractItemModel::dataChanged);
    auto pictureSize = [&](int row) {
        return m_list.data(m_list.index(row), QListModelCommon::kRolePicture).value<QPixmap>().size();
    };
    const int row = RowOf("wide.png");
    pictureSize(row);
    ASSERT_TRUE(updates.wait(20000));
    ASSERT_EQ(pictureSize(row), QSize(88, 44));
    // Another file at that row (its records swapped with a neighbour's).
    void* wide = m_list.GetItemData(row);
    const int other = row == 0 ? 1 : 0;
    m_list.SetItemData(row, m_list.GetItemData(other));
    m_list.SetItemData(other, wide);
    // The cached thumbnail is not handed to a different file at the same row.
    EXPECT_NE(pictureSize(row), QSize(88, 44));
    // Stopped so that no pending read reports into the next listing.
    m_list.StopReads();
    // A new listing, as after a new scan, puts its files where the old ones
    // were: the same row, offset and file number.
    m_list.SetItemData(other, m_list.GetItemData(row));
    m_list.SetItemData(row, wide);
    ASSERT_EQ(pictureSize(row), QSize(88, 44));
    // A new listing brings new records for the same files, at the same rows.
    ASSERT_TRUE(ListRoot());
    ASSERT_EQ(RowOf("wide.png"), row);
    EXPECT_NE(pictureSize(row), QSize(88, 44)) << "read again, not taken from the old listing";
    m_list.StopReads();
}

TEST_F(ScannedResultsTest, SortsBySizeAndModificationDateWithNonFilesFirst)
{
    ASSERT_TRUE(ListRoot());
    // A local record, so the row that points to it is deleted before the case returns.
    tagLIST_ROW_DATA folderRecord;
    AddNonFileRow(folderRecord, "folder");
    auto before = [&](const std::string& a, const std::string& b) { return RowOf(a) < RowOf(b); };
    // Non-files are the rows without a file record or whose kind is not a file.
    auto nonFilesFirst = [&] {
        bool fileSeen = false;
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            // Rows whose itemKind is 6 count as files here.
            const bool file = InfoOf(row).itemKind == 6;
            if (!file && fileSeen) return false;
            fileSeen = fileSeen || file;
        }
        return true;
    };
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        SCOPED_TRACE(order);
        // Column 2 is checked as size: tall.png, a small picture, comes before the 30 MiB
        // exact.txt ascending, and exact.txt before over.txt.
        m_list.sort(2, order);
        EXPECT_TRUE(nonFilesFirst());
        EXPECT_EQ(before("tall.png", "exact.txt"), order == Qt::AscendingOrder);
        EXPECT_EQ(before("exact.txt", "over.txt"), order == Qt::AscendingOrder);
        // Column 3 is checked as date. oldmod was modified in 2001 and newmod in 2010, while their
        // access dates run the other way, 2024 and 2002. The order therefore shows which date is
        // used.
        m_list.sort(3, order);
        EXPECT_TRUE(nonFilesFirst());
        EXPECT_EQ(before("oldmod.txt", "newmod.txt"), order == Qt::AscendingOrder) << "by modification, not by access";
    }
    m_list.DeleteItem(RowOf("folder"));
}

TEST_F(ScannedResultsTest, SortsByNameWithNonFilesFirst)
{
    ASSERT_TRUE(ListRoot());
    tagLIST_ROW_DATA folderRecord;
    AddNonFileRow(folderRecord, "folder");
    // Each row as (is a file, name): the order the sort must give, either way round.
    auto rows = [&] {
        std::vector<std::pair<bool, QString>> shown;
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            shown.emplace_back(InfoOf(row).itemKind == 6,
                               m_list.data(m_list.index(row), QListModelCommon::kRoleName).toString());
        return shown;
    };
    // Taken before any sort, so the expectation does not depend on the listing's order.
    std::vector<std::pair<bool, QString>> expected = rows();
    ASSERT_GT(expected.size(), s_names.size()) << "files and the folder row";
    // Pairs sort non-files (false) before files, then by name ascending: the ascending order the
    // model should give.
    std::sort(expected.begin(), expected.end());
    m_list.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(rows(), expected);
    // Descending keeps non-files first but reverses the names within each group. Pairs in the same
    // group compare by name reversed, and otherwise a goes first only if it is a non-file.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first == b.first ? b.second < a.second : !a.first; });
    m_list.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(rows(), expected);
    m_list.DeleteItem(RowOf("folder"));
}

// The list tells a file's row from the others, which the results page opens
// in the tree instead of previewing them.
TEST_F(ScannedResultsTest, TellsAFilesRowFromTheOthers)
{
    ASSERT_TRUE(ListRoot());
    tagLIST_ROW_DATA folderRecord;
    AddNonFileRow(folderRecord, "folder");
    EXPECT_TRUE(m_list.IsFileRow(RowOf("tall.png")));
    EXPECT_TRUE(m_list.IsFileRow(RowOf("blank.txt")));
    EXPECT_FALSE(m_list.IsFileRow(RowOf("folder"))) << "no file record";
    // Rows outside 0 to count−1 are not file rows.
    EXPECT_FALSE(m_list.IsFileRow(-1));
    EXPECT_FALSE(m_list.IsFileRow(m_list.GetItemCount()));
    m_list.DeleteItem(RowOf("folder"));
}

// The sort reads every row's details into one record in turn.
TEST_F(ScannedResultsTest, ARecordReadAgainHoldsTheLaterFilesNameAlone)
{
    ASSERT_TRUE(ListRoot());
    tagSTD_FILEINFO info;
    // zerofirst.txt is read first because its name is longer. If tall.png were written over it
    // without ending the name, the result would read "tall.pngt.txt".
    ASSERT_EQ(FileInfoFdt2Std(&info, RowRecordFileId(m_list.GetItemData(RowOf("zerofirst.txt")))), 0);
    ASSERT_EQ(FileInfoFdt2Std(&info, RowRecordFileId(m_list.GetItemData(RowOf("tall.png")))), 0);
    EXPECT_STREQ(info.name, "tall.png");
    EXPECT_EQ(info.size, InfoOf(RowOf("tall.png")).size);
}

}  // namespace

TEST_F(ScannedResultsTest, PreviewScalesOnlyPicturesWiderThan590Pixels)
{
    ASSERT_TRUE(ListRoot());
    const struct {
        const char* name;
        QSize shown;
    } kCases[] = {
        {"w640.png", QSize(560, 420)},  // fitted into 630 x 420, its 4:3 kept
        {"w590.png", QSize(590, 300)},
        {"flat.png", QSize(88, 10)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CFilePreviewDialog* dialog = Preview(c.name);
        auto* page = qobject_cast<CImagePreviewWidget*>(ResultPage(dialog));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->PictureLabel()->pixmap(Qt::ReturnByValue).size(), c.shown);
        if (std::string(c.name) == "w640.png") {
            dialog->show();
            const QImage picture = GrabScreenshot(dialog, "preview_picture");
            // The middle of the shown picture must be the picture's colour, within 2.
            EXPECT_TRUE(HasColourNear(picture, QRect(250, 150, 100, 100), QColor(Qt::darkCyan), 2));
            EXPECT_TRUE(HasColourNear(picture, QRect(20, 380, 560, 30), QColor(Qt::white), 40)) << "the path band";
        }
        delete dialog;
    }
}

TEST_F(ScannedResultsTest, PreviewCopiesTheWholeTextAndStaysOpen)
{
    ASSERT_TRUE(ListRoot());
    // The file starts with a UTF-8 byte order mark, which the text box does not show.
    CFilePreviewDialog* dialog = Preview("utf8.txt");
    auto* page = qobject_cast<CTextPreviewWidget*>(ResultPage(dialog));
    ASSERT_NE(page, nullptr);
    dialog->show();
    EXPECT_EQ(page->TextEdit()->toPlainText(), QString::fromUtf8("caf\xC3\xA9 \xE4\xB8\x96\xE7\x95\x8C"));
    // Cleared so that the comparison below can only pass on what the button copied.
    QApplication::clipboard()->clear();
    QPushButton* copy = nullptr;
    for (QPushButton* button : page->findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8("复制内容")) copy = button;
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Clipboard), *dialog->Reader()->GetText());
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Clipboard), page->TextEdit()->toPlainText());
    // Copying leaves the dialog open.
    EXPECT_TRUE(dialog->isVisible());
    GrabScreenshot(dialog, "preview_text");
    delete dialog;
}

TEST_F(ScannedResultsTest, PreviewOfAFileAbove30MiBShowsTheErrorPageAndRecoverEndsWith1)
{
    ASSERT_TRUE(ListRoot());
    CFilePreviewDialog* dialog = Preview("over.txt");
    // A QPointer, so the dialog's deletion can be seen after exec.
    QPointer<CFilePreviewDialog> alive = dialog;
    ASSERT_NE(qobject_cast<CErrorDataWidget*>(ResultPage(dialog)), nullptr);
    bool tipShown = false;
    for (QLabel* label : dialog->Pages()->currentWidget()->findChildren<QLabel*>("errDataTipsLabel"))
        tipShown = tipShown || label->text() == QString::fromUtf8("不支持预览超过30MB的文件");
    EXPECT_TRUE(tipShown);
    // The callback runs on the modal dialog once it is shown and presses its recovery button,
    // which ends exec with kPreviewRecover.
    OnModalDialog([](QDialog* shown) {
        GrabScreenshot(shown, "preview_error");
        shown->findChild<QPushButton*>("previewErrorRecoveryBtn")->click();
    });
    EXPECT_EQ(dialog->exec(), kPreviewRecover);
    // Deferred deletions are run now, so a dialog that scheduled its own deletion is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the dialog deletes itself";
}

// A file whose volume changed since the scan shows no bytes that would pass
// for it (a wiped volume's zeros read as an empty text), and says why.
TEST_F(ScannedResultsTest, PreviewOfAFileWhoseSourceChangedSaysSo)
{
    ASSERT_TRUE(ListRoot());
    // Sector 2048 at 512 bytes a sector: 1 MiB into the disk.
    constexpr uint64_t kBootAt = 2048 * 512;  // the volume's boot sector in the disk
    const std::vector<uint8_t> boot = ReadFileBytes(s_disk, kBootAt, 512);
    ASSERT_EQ(boot.size(), 512u);
    // With the boot sector zeroed, the volume no longer matches what was scanned.
    ASSERT_TRUE(WriteFileBytes(s_disk, kBootAt, std::vector<uint8_t>(512, 0)));
    // The read and the preview both run while the disk is still changed.
    const std::unique_ptr<CReadDataThread> reader = Read("utf8.txt");
    CFilePreviewDialog* dialog = Preview("utf8.txt");
    QWidget* page = ResultPage(dialog);
    // The boot sector is put back before any check that could end the case.
    ASSERT_TRUE(WriteFileBytes(s_disk, kBootAt, boot)) << "the other cases read the same disk";
    EXPECT_EQ(reader->GetReadResult(), CReadDataThread::kReadSourceChanged);
    ASSERT_NE(qobject_cast<CErrorDataWidget*>(page), nullptr);
    bool said = false;
    for (QLabel* label : page->findChildren<QLabel*>())
        said = said || label->text() == QString::fromUtf8("扫描后源数据已被改动，无法预览");
    EXPECT_TRUE(said);
    delete dialog;
}

// The scanned disk went after the scan (pulled out), or no longer answers
// while it keeps its size: the preview says which, not the general reasons
// that invite a recovery after it. A disk that went has no recovery to
// follow; one that stopped answering may answer again.
TEST_F(ScannedResultsTest, PreviewOfAFileWhoseDiskWentOrStoppedAnsweringSaysWhich)
{
    // clang-format off
    const struct {
        const char* name;
        eDiskGoes how;
        int result;
        const char* said;
        bool recoveryOffered;
        const char* screenshot;
    } kCases[] = {
        {"pulled out", eDiskGoes::kPulledOut, CReadDataThread::kReadSourceGone, "源磁盘已断开连接，无法预览", false, "preview_source_gone"},
        {"stops answering", eDiskGoes::kStopsAnswering, CReadDataThread::kReadSourceSilent, "源磁盘已停止响应，暂时无法预览", true, "preview_source_silent"},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts over with a new driver and a fresh scan, so it does not see the device
        // the previous case took away.
        TearDown();
        SetUp();
        ASSERT_TRUE(ListRoot());
        auto* adapter = static_cast<CDRProductAdapter*>(m_driver->GetAdapter());
        const CDRRefPtr<IDRFileHandle> device =
            FileHandleOf(CDRRefPtr<IDRFileSystem>::Adopt(adapter->GetScanFileSystem()).Get());
        // Takes the scanned device away in the case's way, after which the read is made.
        ASSERT_TRUE(device && PullOut(*device, 0, c.how));
        const std::unique_ptr<CReadDataThread> reader = Read("utf8.txt");
        EXPECT_EQ(reader->GetReadResult(), c.result);
        CFilePreviewDialog* dialog = Preview("utf8.txt");
        QWidget* page = ResultPage(dialog);
        ASSERT_NE(qobject_cast<CErrorDataWidget*>(page), nullptr);
        QStringList said;
        for (QLabel* label : page->findChildren<QLabel*>()) said << label->text();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.join('|').toStdString();
        // The general message, which invites a recovery, must not be among the labels.
        EXPECT_FALSE(said.contains(QString::fromUtf8("无法预览，可以恢复后查看")));
        // The recovery button is shown only when a recovery can follow.
        EXPECT_EQ(!page->findChild<QPushButton*>("previewErrorRecoveryBtn")->isHidden(), c.recoveryOffered);
        dialog->show();
        GrabScreenshot(dialog, c.screenshot);
        delete dialog;
    }
}

// The disk's bytes at the first place that holds `text`; npos when none does.
uint64_t DiskOffsetOf(const std::string& disk, const std::string& text)
{
    // Opened at the end, so tellg gives the disk's size; the whole disk is then read into memory.
    std::ifstream in(disk, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    const size_t at = bytes.find(text);
    // UINT64_MAX stands for "not found", as the caller checks.
    return at == std::string::npos ? UINT64_MAX : at;
}

// After the scan, a file's data zeroed (blocks discarded or wiped) or its
// directory entry changed: the preview says which, not the general reasons.
TEST_F(ScannedResultsTest, PreviewOfAFileWhoseDataOrRecordChangedSaysWhich)
{
    ASSERT_TRUE(ListRoot());
    struct tagCase {
        const char* why;
        const char* found;  // bytes of the file's data or entry on the disk
        size_t changeAt;    // within them
        size_t changeBytes;
        uint8_t value;  // written over each of them
        int result;
        const char* said;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"its data zeroed, its entry kept", "modified 2010, read 2002", 0, 24, 0, CReadDataThread::kReadDataZeroed, "文件数据已被清零，无法预览"},
        {"its entry changed", "NEWMOD  TXT", 22, 2, 0x5A, CReadDataThread::kReadSourceChanged, "扫描后源数据已被改动，无法预览"},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const uint64_t at = DiskOffsetOf(s_disk, c.found);
        ASSERT_NE(at, UINT64_MAX);
        // The original bytes are kept so that they can be put back.
        const std::vector<uint8_t> kept = ReadFileBytes(s_disk, at + c.changeAt, c.changeBytes);
        ASSERT_TRUE(WriteFileBytes(s_disk, at + c.changeAt, std::vector<uint8_t>(c.changeBytes, c.value)));
        const std::unique_ptr<CReadDataThread> reader = Read("newmod.txt");
        CFilePreviewDialog* dialog = Preview("newmod.txt");
        QWidget* page = ResultPage(dialog);
        // The disk is restored before any check that could end the case.
        ASSERT_TRUE(WriteFileBytes(s_disk, at + c.changeAt, kept)) << "the other cases read the same disk";
        EXPECT_EQ(reader->GetReadResult(), c.result);
        ASSERT_NE(qobject_cast<CErrorDataWidget*>(page), nullptr);
        bool said = false;
        for (QLabel* label : page->findChildren<QLabel*>()) said = said || label->text() == QString::fromUtf8(c.said);
        EXPECT_TRUE(said);
        delete dialog;
    }
}

TEST_F(ScannedResultsTest, PreviewRecoverOnAPicturePageEndsWith1)
{
    ASSERT_TRUE(ListRoot());
    CFilePreviewDialog* dialog = Preview("w590.png");
    ASSERT_NE(ResultPage(dialog), nullptr);
    OnModalDialog([](QDialog* shown) {
        // Every button of that name is pressed.
        for (QPushButton* button : shown->findChildren<QPushButton*>("previewRecoveryBtn")) button->click();
    });
    EXPECT_EQ(dialog->exec(), kPreviewRecover);
}

TEST_F(ScannedResultsTest, ClosingThePreviewDuringALongReadReturnsAtOnce)
{
    ASSERT_TRUE(ListRoot());
    CFilePreviewDialog* dialog = Preview("exact.txt");
    // A QPointer, so the reader's own deletion can be seen after the dialog goes.
    QPointer<CReadDataThread> reader = dialog->Reader();
    // A 30 MiB read must still be running here, or the case below proves nothing.
    ASSERT_TRUE(reader->IsRunning()) << "30 MiB take longer than this";
    QElapsedTimer clock;
    clock.start();
    delete dialog;
    // Deleting the dialog must not wait for the read to end.
    EXPECT_LT(clock.elapsed(), 50);
    ASSERT_FALSE(reader.isNull()) << "the dialog did not wait for the reader";
    EXPECT_TRUE(reader->IsStopRequested());
    // The dialog leaves the reader unparented and asked to stop, so the reader outlives it.
    EXPECT_EQ(reader->parent(), nullptr);
    // The reader is freed on its own once its read ends.
    EXPECT_TRUE(QTest::qWaitFor([&reader] { return reader.isNull(); }, 20000)) << "freed after the read ended";
}
