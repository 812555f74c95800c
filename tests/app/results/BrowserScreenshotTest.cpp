// The result browser on screen over the scanned test disk: the pictures
// folder as a table and as tiles with their thumbnails, one tile checked.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <chrono>
#include <future>

#include "BrowserDisk.h"
#include "BrowserProbe.h"
#include "CDataScanWidget.h"
#include "CHang.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "Screenshot.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CViewWidgetProbe;

// The fill of the test pictures (Qt::darkCyan).
const QColor kThumbnail(0, 128, 128);
// Far past the time a folder of a few files takes to show.
constexpr std::chrono::seconds kShownWithin{8};

// The scanned drive's handle; null when there is none.
NORV::CDRRefPtr<NORV::IDRFileHandle> ScannedDisk()
{
    auto* adapter =
        static_cast<NORV::CDRProductAdapter*>(static_cast<CDataRecoveryScanDriver*>(GetScanDrive())->GetAdapter());
    return NORV::FileHandleOf(NORV::CDRRefPtr<NORV::IDRFileSystem>::Adopt(adapter->GetScanFileSystem()).Get());
}

TEST(BrowserScreenshotTest, TableAndIconModesOfThePicturesFolder)
{
    CTestFolder folder;
    ASSERT_TRUE(MakeBrowserDisk(folder)) << "the image tools failed";
    QListModelCommon drives;
    std::unique_ptr<CDataScanWidget> page = ScanBrowserDisk(drives, false);
    ASSERT_NE(page, nullptr);
    {
        CViewWidget view;
        view.SetData(page->GetPathTree(), page->GetFileTypeTree(), page->GetDeleteTree());
        view.resize(1100, 680);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.Initialize(false, false);
        view.selectedFirst();
        ASSERT_TRUE(WaitListingEnd(view));
        QTreeItemModelEx* tree = page->GetPathTree();
        const QModelIndex volume = ChildNodeNamed(tree, tree->index(0, 0), "NO NAME");
        const QModelIndex pictures = ChildNodeNamed(tree, volume, "Pics");
        ASSERT_TRUE(pictures.isValid());
        view.slotTreeDelegateShowItem(pictures);
        ASSERT_TRUE(WaitListingEnd(view));
        ASSERT_EQ(Probe::CurrentList(view)->rowCount(), 3);
        QTest::qWait(200);

        const QImage table = GrabScreenshot(&view, "browser-table");
        const QRect tableArea = Probe::Table(view)->geometry().translated(Probe::Table(view)->parentWidget()->pos());
        EXPECT_TRUE(HasColourNear(table, tableArea.adjusted(0, 40, 0, -300), QColor(102, 102, 102), 20))
            << "no text in the table";
        EXPECT_TRUE(HasColourNear(table, QRect(0, 40, 300, 200), QColor(102, 102, 102), 20)) << "no tree text";

        QTest::mouseClick(Probe::IconModeButton(view), Qt::LeftButton);
        ASSERT_FALSE(Probe::Icons(view)->isHidden());
        // Check the first tile, as a press on its box does.
        QListView* icons = Probe::Icons(view);
        const QRect tile = icons->visualRect(Probe::CurrentList(view)->index(0, 0));
        QTest::mouseClick(icons->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(tile.right() - 25, tile.top() + 10));
        QImage iconsShot;
        const QRect iconArea = icons->geometry().translated(icons->parentWidget()->pos());
        for (int waited = 0; waited < 10000; waited += 100) {
            QTest::qWait(100);
            iconsShot = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            if (HasColourNear(iconsShot, iconArea, kThumbnail, 8)) break;
        }
        // The other thumbnails follow the first one from the same reader.
        QTest::qWait(1500);
        iconsShot = GrabScreenshot(&view, "browser-icons");
        EXPECT_TRUE(HasColourNear(iconsShot, iconArea, kThumbnail, 8)) << "no thumbnail";
        EXPECT_TRUE(HasColourNear(iconsShot, iconArea, QColor(23, 142, 240), 8)) << "no band of the checked tile";

        // The texts folder: every tile shows the beginning of its text in black.
        const QModelIndex texts = ChildNodeNamed(tree, volume, "Texts");
        ASSERT_TRUE(texts.isValid());
        view.slotTreeDelegateShowItem(texts);
        ASSERT_TRUE(WaitListingEnd(view));
        QTest::qWait(4000);
        const QImage textShot = GrabScreenshot(&view, "browser-text-icons");
        const QModelIndex last = Probe::CurrentList(view)->index(4, 0);
        const QRect lastTile = icons->visualRect(last).translated(iconArea.topLeft());
        EXPECT_TRUE(HasColourNear(textShot, lastTile, Qt::black, 40)) << "the last tile shows no text";

        // The disk stops answering: the pictures' tiles show their type's
        // picture while the first thumbnail's read hangs, and the texts
        // folder is shown at once, the read still stuck.
        {
            const NORV::CDRRefPtr<NORV::IDRFileHandle> disk = ScannedDisk();
            ASSERT_TRUE(disk);
            NORV::CHang gate(*disk);
            ASSERT_TRUE(gate);
            view.slotTreeDelegateShowItem(pictures);
            ASSERT_TRUE(WaitListingEnd(view));
            ASSERT_TRUE(QTest::qWaitFor([&gate] { return gate->WaitForReader(std::chrono::milliseconds(0)); }, 30000))
                << "no thumbnail was read";
            const QImage silentShot = GrabScreenshot(&view, "browser-icons-silent-disk");
            EXPECT_FALSE(HasColourNear(silentShot, iconArea, kThumbnail, 8)) << "a thumbnail from a silent disk";
            EXPECT_TRUE(HasColourNear(silentShot, iconArea, QColor(102, 102, 102), 20)) << "no tile names";
            // A change of folder that waits on the disk would wait for good:
            // the disk answers then, so the case fails rather than hangs.
            std::promise<void> shown;
            std::future<void> watchdog = std::async(std::launch::async, [&gate, done = shown.get_future()] {
                if (done.wait_for(kShownWithin) != std::future_status::ready) gate->Answer();
            });
            const auto asked = std::chrono::steady_clock::now();
            view.slotTreeDelegateShowItem(texts);
            EXPECT_TRUE(WaitListingEnd(view));
            EXPECT_LT(std::chrono::steady_clock::now() - asked, kShownWithin)
                << "the folder's change waited on the disk";
            shown.set_value();
            watchdog.wait();
            GrabScreenshot(&view, "browser-text-icons-silent-disk");
        }
        view.Uninitialize(true);
    }
    page->Uninitialize(true);
    GetScanDrive()->DeleteAllListItems(&drives, 0, kListTypeFiles);
}

}  // namespace
