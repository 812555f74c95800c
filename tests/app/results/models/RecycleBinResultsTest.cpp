// The result models of a scanned FAT32 volume with a desktop and a recycle
// bin: the totals the results page shows, and the rows of the recycle bin's
// former folders, which have no file record of their own.
#include <gtest/gtest.h>

#include <QFileIconProvider>
#include <QImage>
#include <QPixmap>

#include <cstring>
#include <memory>
#include <string>

#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ScanDriverTestBed.h"
#include "ScannedModelsTest.h"
#include "SlotOverride.h"
#include "WorkflowVocabulary.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kFolderKind = 5;
const QSize kTableIconSize(40, 40);

// A recycle-bin record of the later kind, version 2: 28 bytes, then the
// former path in UTF-16 with its terminating zero.
std::string IndexRecord(const std::string& path)
{
    const size_t units = path.size() + 1;
    std::string bytes(28 + 2 * units, '\0');
    bytes[0] = 2;
    bytes[24] = static_cast<char>(units);
    for (size_t i = 0; i < path.size(); ++i) bytes[28 + 2 * i] = path[i];
    return bytes;
}

// Five files: two in Docs, one on bob's desktop, one recycled from bob's
// Documents and its record.
bool MakeVolumeWithViews(const CTestFolder& folder, const std::string& disk)
{
    const std::string volume = folder.File("views.img");
    const std::string bin = "::$RECYCLE.BIN/S-1-5-21-300";
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) &&
           RunMtool("mmd", volume,
                    {"::Docs", "::Users", "::Users/bob", "::Users/bob/Desktop", "::$RECYCLE.BIN", bin}) &&
           RunMtool("mcopy", volume,
                    {folder.Write("a.txt", PatternFiller(1000, 'a')), folder.Write("b.txt", PatternFiller(2000, 'b')),
                     "::Docs"}) &&
           RunMtool("mcopy", volume, {folder.Write("note.txt", PatternFiller(3000, 'n')), "::Users/bob/Desktop"}) &&
           RunMtool("mcopy", volume,
                    {folder.Write("$RAB12CD.txt", PatternFiller(4000, 'r')),
                     folder.Write("$IAB12CD.txt", IndexRecord("C:\\Users\\bob\\Documents\\plan.txt")), bin}) &&
           MakeDiskAroundVolume(disk, volume, "c");
}

class RecycleBinResultsTest : public CScannedModelsTest {
protected:
    RecycleBinResultsTest() : CScannedModelsTest(s_folder, s_disk, s_made) {}

    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        s_disk = s_folder->File("disk.img");
        s_made = MakeVolumeWithViews(*s_folder, s_disk);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    // The first item of the path tree whose text starts with the name and "(".
    QStandardItem* Node(const QString& name, QStandardItem* below = nullptr)
    {
        std::vector<QStandardItem*> pending{below ? below : m_pathTree.invisibleRootItem()};
        while (!pending.empty()) {
            QStandardItem* item = pending.back();
            pending.pop_back();
            for (int row = 0; row < item->rowCount(); ++row) {
                QStandardItem* child = item->child(row);
                if (child->text().startsWith(name + "(")) return child;
                pending.push_back(child);
            }
        }
        return nullptr;
    }

    bool List(QStandardItem* folder)
    {
        m_driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
        return m_driver->StartShowTreeChild(folder, kTreePath, Views(), 0) == 0 &&
               WaitForTaskEnd(*m_driver, kThreadListing);
    }

    int RowStartingWith(const QString& text)
    {
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            if (m_list.data(m_list.index(row), QListModelCommon::kRoleName).toString().startsWith(text)) return row;
        return -1;
    }

    static CTestFolder* s_folder;
    static bool s_made;
    static std::string s_disk;
};

CTestFolder* RecycleBinResultsTest::s_folder = nullptr;
bool RecycleBinResultsTest::s_made = false;
std::string RecycleBinResultsTest::s_disk;

}  // namespace

// The desktop lists bob's file again and the recycle bin its file under the
// former path: the volume, the page's total and the trees count five files.
TEST_F(RecycleBinResultsTest, TheTotalsCountEachFileOnce)
{
    QStandardItem* docs = Node("Docs");
    ASSERT_TRUE(docs && docs->parent());
    EXPECT_TRUE(docs->parent()->text().endsWith("(5Files)")) << docs->parent()->text().toStdString();
    EXPECT_EQ(m_pathTree.GetFileItems(), 5u);
    EXPECT_EQ(m_typeTree.GetFileItems(), 5u);
    EXPECT_EQ(m_deletedTree.GetFileItems(), 1u);
    ASSERT_TRUE(Node("DeskTop"));
    EXPECT_EQ(Node("DeskTop")->text(), QStringLiteral("DeskTop(1Files)"));
}

// Checked, the volume selects its five files once; the desktop alone its one.
TEST_F(RecycleBinResultsTest, TheSelectionCountsEachFileOnce)
{
    QStandardItem* docs = Node("Docs");
    QStandardItem* desktop = Node("DeskTop");
    ASSERT_TRUE(docs && docs->parent() && desktop);
    const auto selected = [this](unsigned long long& bytes) {
        unsigned long long largest = 0, maximum = 0;
        unsigned int count = 0;
        bytes = 0;
        GetFileSize(largest, bytes, maximum, count, Views(), kTreePath, 0, 1);
        return count;
    };
    unsigned long long bytes = 0;
    ASSERT_EQ(ClickTreeCheck(docs->parent(), kTreePath, 0, 1, Views()), 0);
    EXPECT_EQ(selected(bytes), 5u);
    EXPECT_EQ(bytes, m_pathTree.GetAllFileSize());
    ASSERT_EQ(ClickTreeCheck(docs->parent(), kTreePath, 0, 1, Views()), 0);
    EXPECT_EQ(selected(bytes), 0u);
    ASSERT_EQ(ClickTreeCheck(desktop, kTreePath, 0, 1, Views()), 0);
    EXPECT_EQ(selected(bytes), 1u);
    EXPECT_EQ(bytes, 3000u);
}

// The former folder "Users" inside the recycle bin is made up by the
// rebuild, without a file record: its row is a folder's, with the folder's picture.
TEST_F(RecycleBinResultsTest, AFormerFolderRowIsAFolder)
{
    QStandardItem* bin = Node("Recycle Bin");
    ASSERT_TRUE(bin);
    ASSERT_TRUE(List(bin));
    const int users = RowStartingWith("Users(");
    ASSERT_GE(users, 0);
    EXPECT_FALSE(m_list.IsFileRow(users));
    m_list.m_bTableMode = true;
    const QFileIconProvider icons;
    const QImage folder = icons.icon(QFileIconProvider::Folder).pixmap(kTableIconSize).toImage();
    const QImage file = icons.icon(QFileIconProvider::File).pixmap(kTableIconSize).toImage();
    ASSERT_NE(folder, file) << "the platform draws files and folders alike";
    const QImage shown = m_list.data(m_list.index(users), QListModelCommon::kRolePicture).value<QPixmap>().toImage();
    EXPECT_EQ(shown, folder) << (shown == file ? "drawn as a file" : "another picture");
    // A folder of the volume's own shows the same picture.
    const int s15 = RowStartingWith("S-1-5-21-300(");
    ASSERT_GE(s15, 0);
    EXPECT_EQ(m_list.data(m_list.index(s15), QListModelCommon::kRolePicture).value<QPixmap>().toImage(), folder);
}
