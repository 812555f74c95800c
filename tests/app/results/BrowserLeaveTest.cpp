// The result browser over a disk with a folder of many thousand files:
// leaving that folder while it is still listed returns at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <memory>

#include "BrowserDisk.h"
#include "BrowserProbe.h"
#include "CDataScanWidget.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CViewWidgetProbe;

constexpr int kHugeFiles = 10000;

void ClickNode(CViewWidget& view, const QModelIndex& index)
{
    QTreeView* tree = Probe::TreeView(view, kTreePath);
    tree->scrollTo(index);
    const QRect r = tree->visualRect(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 40, r.bottom() - 8));
}

TEST(BrowserLeaveTest, LeavingAFolderStillListedReturnsAtOnce)
{
    CTestFolder folder;
    ASSERT_TRUE(MakeHugeFolderDisk(folder, kHugeFiles)) << "the image tools failed";
    // The drive rows are freed however the case ends.
    struct tagDrives : QListModelCommon {
        ~tagDrives() override { GetScanDrive()->DeleteAllListItems(this, 0, kListTypeFiles); }
    } drives;
    std::unique_ptr<CDataScanWidget> scan = ScanBrowserDisk(drives, false);
    ASSERT_NE(scan, nullptr) << "the scan failed";
    {
        CViewWidget view;
        view.SetData(scan->GetPathTree(), scan->GetFileTypeTree(), scan->GetDeleteTree());
        view.resize(1100, 700);
        view.show();
        view.Initialize(false, false);
        view.selectedFirst();
        ASSERT_TRUE(WaitListingEnd(view));
        QTreeItemModelEx* tree = scan->GetPathTree();
        const QModelIndex volume = ChildNodeNamed(tree, tree->index(0, 0), "NO NAME");
        const QModelIndex huge = ChildNodeNamed(tree, volume, "Huge");
        const QModelIndex small = ChildNodeNamed(tree, volume, "Small");
        ASSERT_TRUE(huge.isValid() && small.isValid()) << volume.data().toString().toStdString();

        // How long the whole folder takes, to leave it well before its end.
        QElapsedTimer clock;
        clock.start();
        ClickNode(view, huge);
        ASSERT_TRUE(Probe::Loading(view));
        ASSERT_TRUE(WaitListingEnd(view));
        const qint64 wholeMs = clock.elapsed();
        EXPECT_EQ(Probe::CurrentList(view)->rowCount(), kHugeFiles);

        ClickNode(view, small);
        ASSERT_TRUE(WaitListingEnd(view));
        ClickNode(view, huge);
        ASSERT_TRUE(Probe::Loading(view));
        QTest::qWait(20);
        clock.restart();
        ClickNode(view, small);
        const qint64 leaveMs = clock.elapsed();
        EXPECT_LT(leaveMs * 4, wholeMs) << "leaving took " << leaveMs << " ms, the whole listing " << wholeMs
                                        << " ms";
        ASSERT_TRUE(WaitListingEnd(view));
        EXPECT_EQ(Probe::CurrentList(view)->rowCount(), 1);
        view.Uninitialize(true);
    }
    scan->Uninitialize(true);
}

}  // namespace
