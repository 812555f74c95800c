// The result browser over a disk with a folder of many thousand files:
// leaving that folder while it is still listed returns at once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "BrowserDisk.h"
#include "BrowserProbe.h"
#include "CDataScanWidget.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using Probe = CViewWidgetProbe;

constexpr int kHugeFiles = 10000;
// A slowed listing of the huge folder lasts over 20 s: one that ignores the stop
// holds the leaving click that long.
constexpr auto kRowPause = std::chrono::milliseconds(2);
constexpr qint64 kLeaveLimitMs = 5000;

// Slows every folder listing while it lives by kRowPause after each file
// row, and counts the rows, so that a case leaves a folder certainly mid-way.
class CSlowListings {
public:
    CSlowListings() : m_saved(NORV::GetFolderListingHooks())
    {
        s_rows = 0;
        NORV::tagFolderListingHooks hooks = m_saved;
        hooks.fileRowListed = &CSlowListings::Row;
        NORV::SetFolderListingHooks(hooks);
    }
    ~CSlowListings() { NORV::SetFolderListingHooks(m_saved); }
    CSlowListings(const CSlowListings&) = delete;
    CSlowListings& operator=(const CSlowListings&) = delete;

    static int Rows() { return s_rows; }

private:
    static void Row()
    {
        ++s_rows;
        std::this_thread::sleep_for(kRowPause);
    }

    static std::atomic<int> s_rows;
    NORV::tagFolderListingHooks m_saved;
};

std::atomic<int> CSlowListings::s_rows{0};

bool WaitRowsListed(int rows)
{
    for (int waited = 0; CSlowListings::Rows() < rows && waited < 60000; waited += 10) QTest::qWait(10);
    return CSlowListings::Rows() >= rows;
}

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

        ClickNode(view, huge);
        ASSERT_TRUE(WaitListingEnd(view));
        EXPECT_EQ(Probe::CurrentList(view)->rowCount(), kHugeFiles);
        ClickNode(view, small);
        ASSERT_TRUE(WaitListingEnd(view));

        CSlowListings slow;
        ClickNode(view, huge);
        ASSERT_TRUE(Probe::Loading(view));
        ASSERT_TRUE(WaitRowsListed(100)) << "the listing did not start";
        QElapsedTimer clock;
        clock.start();
        ClickNode(view, small);
        const qint64 leaveMs = clock.elapsed();
        const int rowsWhenLeft = CSlowListings::Rows();
        EXPECT_LT(leaveMs, kLeaveLimitMs) << "leaving waited for the listing";
        EXPECT_LT(rowsWhenLeft, kHugeFiles / 2) << "the listing went on after the stop";
        ASSERT_TRUE(WaitListingEnd(view));
        EXPECT_EQ(Probe::CurrentList(view)->rowCount(), 1);
        EXPECT_LE(CSlowListings::Rows(), rowsWhenLeft + 1) << "only the small folder's row was listed since";
        view.Uninitialize(true);
    }
    scan->Uninitialize(true);
}

}  // namespace
