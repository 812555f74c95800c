// The result browser over a FAT32 disk made and scanned here: opening nodes
// by their label and by their check box, the counters after each click, the
// select-all box, switching trees while a folder loads, check clicks during a
// listing, thumbnails of a folder opened in icon mode (pictures, and texts
// one of which is megabytes long), sorting, empty trees
// and the path tree of a deep scan.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "BrowserDisk.h"
#include "BrowserProbe.h"
#include "CDataScanWidget.h"
#include "CGetFileIcon.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CViewWidgetProbe;

struct tagCounters {
    unsigned long long files = 0, size = 0, checkedFiles = 0, checkedSize = 0, checkedItems = 0;
};

class BrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        s_made = MakeBrowserDisk(*s_folder);
        s_drives = new QListModelCommon();
        if (s_made) s_page = ScanBrowserDisk(*s_drives, false).release();
    }
    static void TearDownTestSuite()
    {
        if (s_page) s_page->Uninitialize(true);
        delete s_page;
        GetScanDrive()->DeleteAllListItems(s_drives, 0, kListTypeFiles);
        delete s_drives;
        delete s_folder;
        // The driver goes as at the application's end, its threads with it.
        DelScanDrive(GetScanDrive());
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_made) << "the image tools failed";
        ASSERT_NE(s_page, nullptr) << "the scan failed";
        ClearChecks();
        m_view = std::make_unique<CViewWidget>();
        m_spy = std::make_unique<QSignalSpy>(m_view.get(), &CViewWidget::signalCheckStateChange);
        m_view->SetData(s_page->GetPathTree(), s_page->GetFileTypeTree(), s_page->GetDeleteTree());
        m_view->resize(1100, 700);
        m_view->show();
    }

    void TearDown() override
    {
        if (m_view) m_view->Uninitialize(true);
        m_view.reset();
    }

    // Unchecks everything the last case checked, through the facade as a user would.
    static void ClearChecks()
    {
        for (QTreeItemModelEx* tree : {s_page->GetPathTree(), s_page->GetFileTypeTree(), s_page->GetDeleteTree()}) {
            void* root = tree->GetRootItem();
            if (root && tree->GetCheck(root) != kItemUnchecked) {
                tagTreeListInfo views;
                views.pPathTree = s_page->GetPathTree();
                views.pFileTypeTree = s_page->GetFileTypeTree();
                views.pDeletedTree = s_page->GetDeleteTree();
                for (int i = 0; i < 2 && tree->GetCheck(root) != kItemUnchecked; ++i)
                    NORV::ClickTreeCheck(root, tree->GetTreeType(), 0, 0, views);
            }
        }
    }

    void Open(bool fileTypeFirst = false)
    {
        m_view->Initialize(fileTypeFirst, false);
        m_view->selectedFirst();
        ASSERT_TRUE(WaitLoaded());
    }

    bool WaitLoaded()
    {
        for (int waited = 0; Probe::Loading(*m_view) && waited < 60000; waited += 10) QTest::qWait(10);
        return !Probe::Loading(*m_view);
    }

    QTreeItemModelEx* PathTree() { return s_page->GetPathTree(); }

    // The child of at whose label is the name followed by its file count ("Docs(4Files)").
    QModelIndex ChildNamed(const QModelIndex& at, const QString& name)
    {
        for (int row = 0; row < PathTree()->rowCount(at); ++row) {
            const QModelIndex child = PathTree()->index(row, 0, at);
            if (child.data().toString().startsWith(name + "(")) return child;
        }
        ADD_FAILURE() << "no node " << name.toStdString();
        return QModelIndex();
    }

    // The node of the path tree at the folder path ("Docs/Sub") of the
    // volume; the disk's node holds the volume and the carved files.
    QModelIndex PathNode(const QString& path)
    {
        QModelIndex at = ChildNamed(PathTree()->index(0, 0), "NO NAME");
        for (const QString& name : path.split('/', Qt::SkipEmptyParts)) at = ChildNamed(at, name);
        return at;
    }

    QPoint ItemPoint(const QModelIndex& index, bool checkBox)
    {
        QTreeView* view = Probe::TreeView(*m_view, kTreePath);
        view->scrollTo(index);
        const QRect r = view->visualRect(index);
        return checkBox ? QPoint(r.left() + 10, r.bottom() - 10) : QPoint(r.left() + 40, r.bottom() - 8);
    }

    void ClickNode(const QModelIndex& index, bool checkBox)
    {
        QTest::mouseClick(Probe::TreeView(*m_view, kTreePath)->viewport(), Qt::LeftButton, Qt::NoModifier,
                          ItemPoint(index, checkBox));
    }

    // The names listed in the table.
    QStringList Listed()
    {
        QStringList names;
        QListModelCommon* list = Probe::CurrentList(*m_view);
        for (int row = 0; list && row < list->rowCount(); ++row)
            names << list->index(row, 0).data(QListModelCommon::kRoleName).toString();
        return names;
    }

    int RowOf(const QString& name) { return Listed().indexOf(name); }

    tagCounters LastCounters()
    {
        tagCounters c;
        if (m_spy->isEmpty()) return c;
        const QList<QVariant> args = m_spy->last();
        c.files = args.at(0).toULongLong();
        c.size = args.at(1).toULongLong();
        c.checkedFiles = args.at(2).toULongLong();
        c.checkedSize = args.at(3).toULongLong();
        c.checkedItems = args.at(4).toULongLong();
        return c;
    }

    void ExpectSelected(const tagBrowserTotals& totals)
    {
        const tagCounters c = LastCounters();
        EXPECT_EQ(c.checkedFiles, totals.files);
        EXPECT_EQ(c.checkedSize, totals.bytes);
        unsigned long long count = 0, size = 0;
        m_view->GetSelectFileInfo(count, size);
        EXPECT_EQ(count, totals.files);
        EXPECT_EQ(size, totals.bytes);
    }

    static CTestFolder* s_folder;
    static bool s_made;
    static QListModelCommon* s_drives;
    static CDataScanWidget* s_page;

    std::unique_ptr<CViewWidget> m_view;
    std::unique_ptr<QSignalSpy> m_spy;
};

CTestFolder* BrowserTest::s_folder = nullptr;
bool BrowserTest::s_made = false;
QListModelCommon* BrowserTest::s_drives = nullptr;
CDataScanWidget* BrowserTest::s_page = nullptr;

TEST_F(BrowserTest, LabelClickOpensTheNodeAndItsListingReplacesTheList)
{
    Open();
    EXPECT_TRUE(Listed().contains("NO NAME(315Files)")) << Listed().join(",").toStdString();
    QPointer<QListModelCommon> rootList = Probe::CurrentList(*m_view);

    m_spy->clear();
    ClickNode(PathNode("Docs"), false);
    ASSERT_TRUE(Probe::Loading(*m_view));
    EXPECT_TRUE(Probe::Table(*m_view)->isHidden());
    EXPECT_FALSE(Probe::AllCheck(*m_view)->isEnabled());
    ASSERT_EQ(m_spy->count(), 1);
    EXPECT_EQ(LastCounters().checkedFiles, 0u) << "nothing counts as selected while loading";
    EXPECT_EQ(Probe::CurrentList(*m_view), rootList.data()) << "the old list stays until the task ends";

    ASSERT_TRUE(WaitLoaded());
    EXPECT_TRUE(rootList.isNull()) << "the old list is freed";
    // The deleted file has lost its first letter.
    QStringList listed = Listed();
    listed.sort();
    EXPECT_EQ(listed.join(","), "#ld.txt,Sub(1Files),a.txt,b.txt");
    EXPECT_FALSE(Probe::Table(*m_view)->isHidden());
    EXPECT_EQ(Probe::Table(*m_view)->model(), Probe::CurrentList(*m_view));
    EXPECT_TRUE(Probe::AllCheck(*m_view)->isEnabled());
    EXPECT_EQ(Probe::TreeView(*m_view, kTreePath)->currentIndex(), PathNode("Docs"));
}

TEST_F(BrowserTest, CheckClicksToggleSpreadAndCountAsTheFixture)
{
    Open();
    QCheckBox* all = Probe::AllCheck(*m_view);

    // A check box of another node toggles it and opens it.
    ClickNode(PathNode("Docs"), true);
    ASSERT_TRUE(Probe::Loading(*m_view));
    EXPECT_EQ(LastCounters().checkedFiles, 0u);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(PathTree()->GetCheck(PathTree()->itemFromIndex(PathNode("Docs"))), kItemChecked);
    ExpectSelected(BrowserTotalsBelow("Docs"));
    EXPECT_TRUE(all->isChecked()) << "the select-all box follows the opened node";
    EXPECT_EQ(Probe::CurrentList(*m_view)->GetCheck(RowOf("a.txt")), kItemChecked);

    // A list row: a.txt off.
    const QModelIndex a = Probe::CurrentList(*m_view)->index(RowOf("a.txt"), 0);
    const QRect cell = Probe::Table(*m_view)->visualRect(a);
    QTest::mouseClick(Probe::Table(*m_view)->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.left() + 12, cell.bottom() - 10));
    tagBrowserTotals withoutA = BrowserTotalsBelow("Docs");
    withoutA.files -= 1;
    withoutA.bytes -= 3000;
    ExpectSelected(withoutA);
    EXPECT_FALSE(all->isChecked());

    // The select-all box acts on the opened node: all of Docs, then nothing.
    QTest::mouseClick(all, Qt::LeftButton);
    ExpectSelected(BrowserTotalsBelow("Docs"));
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(Probe::CurrentList(*m_view)->GetCheck(RowOf("a.txt")), kItemChecked);
    QTest::mouseClick(all, Qt::LeftButton);
    ExpectSelected({});
    EXPECT_FALSE(all->isChecked());

    // The opened node's own box changes it in place.
    const int reports = m_spy->count();
    ClickNode(PathNode("Docs"), true);
    EXPECT_FALSE(Probe::Loading(*m_view));
    EXPECT_EQ(m_spy->count(), reports + 1);
    ExpectSelected(BrowserTotalsBelow("Docs"));

    // The volume's node: every file of the volume.
    ClickNode(PathNode(""), true);
    ASSERT_TRUE(WaitLoaded());
    ExpectSelected(BrowserTotalsBelow(""));

    // The disk's node: the volume's files and the files carved beside them.
    const tagBrowserTotals tree = {PathTree()->GetFileItems(), PathTree()->GetAllFileSize()};
    EXPECT_GT(tree.files, BrowserTotalsBelow("").files);
    ClickNode(PathTree()->index(0, 0), true);
    ASSERT_TRUE(WaitLoaded());
    ExpectSelected(tree);
    EXPECT_EQ(LastCounters().files, tree.files);
    EXPECT_EQ(LastCounters().size, tree.bytes);
}

TEST_F(BrowserTest, CheckClickDuringAListingCountsAsOneAfterIt)
{
    Open();
    ClickNode(PathNode("Many"), false);
    ASSERT_TRUE(WaitLoaded());
    ClickNode(PathNode("Many"), true);
    const tagCounters after = LastCounters();
    ExpectSelected(BrowserTotalsBelow("Many"));
    ClickNode(PathNode("Many"), true);
    ExpectSelected({});

    // The same node while its listing runs, then another node while Many loads.
    ClickNode(PathNode("Docs"), false);
    ASSERT_TRUE(WaitLoaded());
    ClickNode(PathNode("Many"), false);
    ASSERT_TRUE(Probe::Loading(*m_view));
    ClickNode(PathNode("Many"), true);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(LastCounters().checkedFiles, after.checkedFiles);
    EXPECT_EQ(LastCounters().checkedSize, after.checkedSize);
    EXPECT_EQ(Listed().size(), int(BrowserTotalsBelow("Many").files));
    EXPECT_EQ(Probe::CurrentList(*m_view)->GetCheck(0), kItemChecked);

    ClickNode(PathNode("Docs/Sub"), false);
    ASSERT_TRUE(Probe::Loading(*m_view));
    ClickNode(PathNode("Docs"), true);
    ASSERT_TRUE(WaitLoaded());
    const tagBrowserTotals many = BrowserTotalsBelow("Many"), docs = BrowserTotalsBelow("Docs");
    ExpectSelected({many.files + docs.files, many.bytes + docs.bytes});
    EXPECT_EQ(Probe::TreeView(*m_view, kTreePath)->currentIndex(), PathNode("Docs"));
}

TEST_F(BrowserTest, SwitchingTreesWhileAFolderLoadsCancelsTheLoad)
{
    Open();
    ClickNode(PathNode("Many"), false);
    ASSERT_TRUE(Probe::Loading(*m_view));
    QPointer<QListModelCommon> pending = Probe::PendingList(*m_view);
    Probe::Tab(*m_view, kTreeDeleted)->findChild<QPushButton*>()->click();
    EXPECT_TRUE(pending.isNull()) << "the pending list is dropped";
    EXPECT_TRUE(Probe::TreeView(*m_view, kTreePath)->isHidden());
    EXPECT_FALSE(Probe::TreeView(*m_view, kTreeDeleted)->isHidden());
    ASSERT_TRUE(WaitLoaded());
    EXPECT_TRUE(Probe::IconModeButton(*m_view)->isEnabled());

    // A click on the tab already shown does nothing.
    m_spy->clear();
    QListModelCommon* shown = Probe::CurrentList(*m_view);
    Probe::Tab(*m_view, kTreeDeleted)->findChild<QPushButton*>()->click();
    EXPECT_FALSE(Probe::Loading(*m_view));
    EXPECT_EQ(m_spy->count(), 0);
    EXPECT_EQ(Probe::CurrentList(*m_view), shown);

    // Back on the path tree the cancelled folder is opened again.
    Probe::Tab(*m_view, kTreePath)->findChild<QPushButton*>()->click();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Listed().size(), int(BrowserTotalsBelow("Many").files));
}

TEST_F(BrowserTest, AFolderOpenedInIconModeShowsThumbnailsOfItsPictures)
{
    Open();
    QTest::mouseClick(Probe::IconModeButton(*m_view), Qt::LeftButton);
    ClickNode(PathNode("Pics"), false);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_FALSE(Probe::Icons(*m_view)->isHidden());
    struct tagCase {
        const char* name;
        QSize thumbnail;  // scaled into the 88-pixel frame
    };
    const tagCase kCases[] = {{"wide.png", QSize(88, 26)}, {"tall.png", QSize(26, 88)}, {"square.png", QSize(88, 88)}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QModelIndex index = Probe::CurrentList(*m_view)->index(RowOf(c.name), 0);
        QSize shown;
        const bool arrived = QTest::qWaitFor(
            [&] {
                shown = index.data(QListModelCommon::kRolePicture).value<QPixmap>().size();
                return shown == c.thumbnail;
            },
            20000);
        ASSERT_TRUE(arrived) << shown.width() << "x" << shown.height();
    }
}

// Every tile of a folder of texts gets its thumbnail as it stays on screen,
// one read after the other, though nothing but the view asks for them; the
// text of megabytes among them never holds the interface thread.
TEST_F(BrowserTest, TextThumbnailsArriveForEveryTileWithoutFreezingTheWindow)
{
    Open();
    QTest::mouseClick(Probe::IconModeButton(*m_view), Qt::LeftButton);
    ClickNode(PathNode("Texts"), false);
    ASSERT_TRUE(WaitLoaded());
    QListModelCommon* list = Probe::CurrentList(*m_view);
    ASSERT_EQ(list->rowCount(), 5);
    // Waits without asking the model for pictures until it has changed
    // nothing for ten seconds (the large text's read takes a while), timing
    // each turn of the event loop.
    QSignalSpy changes(list, &QAbstractItemModel::dataChanged);
    qint64 longestStallMs = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastChangeMs = 0;
    int seen = 0;
    while (clock.elapsed() - lastChangeMs < 10000 && clock.elapsed() < 120000) {
        const qint64 before = clock.elapsed();
        QTest::qWait(10);
        longestStallMs = std::max(longestStallMs, clock.elapsed() - before - 10);
        if (changes.count() != seen) {
            seen = changes.count();
            lastChangeMs = clock.elapsed();
        }
    }
    EXPECT_LT(longestStallMs, 1000) << "the interface thread was held";
    for (const QString& name : QStringList{"large.txt", "t1.txt", "t2.txt", "t3.txt", "t4.txt"}) {
        SCOPED_TRACE(name.toStdString());
        const QPixmap shown = list->index(RowOf(name), 0).data(QListModelCommon::kRolePicture).value<QPixmap>();
        EXPECT_EQ(shown.size(), QSize(CGetFileIcon::kThumbnailSide, CGetFileIcon::kThumbnailSide))
            << "a generic icon, no thumbnail";
    }
}

TEST_F(BrowserTest, HeaderPressesSortTheListing)
{
    Open();
    ClickNode(PathNode("Docs"), false);
    ASSERT_TRUE(WaitLoaded());
    CTableViewHeader* header = Probe::Header(*m_view);
    const QPoint sizeSection(header->sectionViewportPosition(2) + 30, 10);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, sizeSection);
    // The folder stays on top.
    EXPECT_EQ(Listed().join(","), "Sub(1Files),b.txt,a.txt,#ld.txt");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, sizeSection);
    EXPECT_EQ(Listed().join(","), "Sub(1Files),#ld.txt,a.txt,b.txt");
}

TEST_F(BrowserTest, EmptyTreeShowsThePlaceholderOfItsType)
{
    QTreeItemModelEx empty(kTreeDeleted, false);
    m_view->SetData(s_page->GetPathTree(), s_page->GetFileTypeTree(), &empty);
    Open();
    Probe::Tab(*m_view, kTreeDeleted)->findChild<QPushButton*>()->click();
    EXPECT_FALSE(Probe::Loading(*m_view));
    EXPECT_FALSE(Probe::TreePlaceholder(*m_view)->isHidden());
    EXPECT_EQ(Probe::TreePlaceholder(*m_view)->TipsText(), QString::fromUtf8("未找到已删除数据…"));
    EXPECT_TRUE(Probe::TreeView(*m_view, kTreeDeleted)->isHidden());
    EXPECT_FALSE(Probe::ListPlaceholder(*m_view)->isHidden());
    EXPECT_TRUE(Probe::ListPlaceholder(*m_view)->TableShown());
    EXPECT_TRUE(Probe::Table(*m_view)->isHidden());
    // In icon mode the list placeholder is blank.
    QTest::mouseClick(Probe::IconModeButton(*m_view), Qt::LeftButton);
    EXPECT_FALSE(Probe::ListPlaceholder(*m_view)->TableShown());
    EXPECT_TRUE(Probe::Icons(*m_view)->isHidden());

    // A tree with items comes back with its list.
    Probe::Tab(*m_view, kTreePath)->findChild<QPushButton*>()->click();
    EXPECT_TRUE(Probe::TreePlaceholder(*m_view)->isHidden());
    EXPECT_FALSE(Probe::Table(*m_view)->isHidden());
}

// The deep scan's own trees, made once for the case that needs them.
TEST_F(BrowserTest, DeepScanPathTreeOpensWithItsRootAndTheRootsChildrenExpanded)
{
    std::unique_ptr<CDataScanWidget> deep = ScanBrowserDisk(*s_drives, true);
    ASSERT_NE(deep, nullptr);
    m_view->SetData(deep->GetPathTree(), deep->GetFileTypeTree(), deep->GetDeleteTree());
    m_view->Initialize(false, true);
    QTreeItemModelEx* tree = deep->GetPathTree();
    ASSERT_GT(tree->rowCount(), 0);
    QTreeView* view = Probe::TreeView(*m_view, kTreePath);
    const QModelIndex root = tree->index(0, 0);
    EXPECT_TRUE(view->isExpanded(root));
    int withChildren = 0;
    for (int row = 0; row < tree->rowCount(root); ++row) {
        const QModelIndex child = tree->index(row, 0, root);
        if (!tree->hasChildren(child)) continue;
        ++withChildren;
        EXPECT_TRUE(view->isExpanded(child)) << child.data().toString().toStdString();
    }
    EXPECT_GT(withChildren, 0);
    m_view->Uninitialize(true);
    m_view.reset();
    deep->Uninitialize(true);
}

}  // namespace
