// The recovery dialog opened after the scanned disk went or stopped
// answering, on the quick road and the deep one: its destination page says
// so at once, before any folder is typed, and offers to ask a silent disk
// again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

#include "BrowserDisk.h"
#include "CDataScanWidget.h"
#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "CFailingFuseFile.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ScanPageImages.h"
#include "Scaner/CDRDeepScan.h"
#include "Screenshot.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

using namespace NORV;

const QColor kCaution(245, 154, 35);

// The scanned drive's handle; null when there is none.
CDRRefPtr<IDRFileHandle> ScannedDisk()
{
    auto* adapter =
        static_cast<CDRProductAdapter*>(static_cast<CDataRecoveryScanDriver*>(GetScanDrive())->GetAdapter());
    return FileHandleOf(CDRRefPtr<IDRFileSystem>::Adopt(adapter->GetScanFileSystem()).Get());
}

// How the scanned disk goes, and whose read finds it gone.
enum class eRoad {
    kQuick,       // after a quick scan, found by a read of the disk, as a preview's
    kDeep,        // under a deep scan's own reads, before it carves
    kDeepDevice,  // a real device whose reads fail half way through a deep scan
};

// The scanning page's box that tells of the loss is answered as it comes.
class CLossBoxAnswer {
public:
    CLossBoxAnswer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->done(1);
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// Scans the browser disk deep with the scanning page; the disk goes the way
// given under the scan's own reads once it has measured the disk, before it
// carves. Null when the scan failed or its disk was not pulled.
std::unique_ptr<CDataScanWidget> ScanDeepWhileTheDiskGoes(QListModelCommon& drives, eDiskGoes how)
{
    CHeldDeepScans held;
    std::atomic<bool> pulled{false};
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (!CHeldDeepScans::IsHolding()) return;
        release.stop();
        CHeldDeepScans::Release([&pulled, how](CDRDeepScan& scan) {
            const auto handle = CDRRefPtr<IDRFileHandle>::Adopt(scan.GetFileHandle());
            pulled = handle && PullOut(*handle, 0, how);
        });
    });
    release.start(10);
    const CLossBoxAnswer answer;
    std::unique_ptr<CDataScanWidget> scan = ScanBrowserDisk(drives, true);
    return pulled ? std::move(scan) : nullptr;
}

// The destination page of a fresh recovery dialog, before anything is typed:
// it tells the lost source in the words given, and offers 确定 only to ask a
// silent disk again.
void ExpectTheEmptyPageSays(int status, const char* said, const char* shot = nullptr)
{
    auto* dialog = new CExportFileDialog(nullptr);
    CExportPathSelectWidget* page = dialog->GetPathPage();
    page->Initialize(kTreePath, nullptr, nullptr, nullptr, nullptr, 1024, false);
    ASSERT_TRUE(page->findChild<QLineEdit*>("exportPathEdit")->text().isEmpty());
    EXPECT_EQ(page->GetStatus(), status);
    EXPECT_EQ(page->findChild<QLabel*>("exportErrorLabel")->text(), QString::fromUtf8(said));
    EXPECT_EQ(page->findChild<QPushButton*>("exportConfirmButton")->isEnabled(),
              status == CExportPathSelectWidget::kStatusSourceSilent);
    if (shot) {
        dialog->show();
        QTest::qWait(50);
        const QImage image = GrabScreenshot(dialog, shot);
        EXPECT_TRUE(HasColourNear(image, QRect(0, 40, image.width(), image.height() - 40), kCaution, 30))
            << "caution icon";
    }
    delete dialog;
}

// The drive rows are freed however a case ends.
struct tagDrives : QListModelCommon {
    ~tagDrives() override { GetScanDrive()->DeleteAllListItems(this, 0, kListTypeFiles); }
};

const char kGone[] = "扫描源已丢失：源磁盘已断开连接或已被更换，无法恢复文件。";
const char kSilent[] = "源磁盘已停止响应，暂时无法恢复文件。请检查磁盘连接，待其恢复响应后点击确定重试。";

// The recovery dialog opened after the scanned disk went or stopped
// answering, found by a read of the disk after a quick scan or by the deep
// scan's own reads: the destination page says so at once, before any folder
// is typed.
TEST(ExportSourceGoneTest, TheDestinationPageSaysTheSourceWentBeforeAFolderIsTyped)
{
    struct tagCase {
        const char* name;
        eRoad road;
        eDiskGoes how;
        int status;
        const char* said;
        const char* shot;  // a screenshot of the dialog, or none
    };
    constexpr int kGoneStatus = CExportPathSelectWidget::kStatusSourceGone;
    constexpr int kSilentStatus = CExportPathSelectWidget::kStatusSourceSilent;
    // clang-format off
    const tagCase kCases[] = {
        {"quick, stops answering", eRoad::kQuick, eDiskGoes::kStopsAnswering, kSilentStatus, kSilent, "export-destination-source-silent"},
        {"quick, pulled out",      eRoad::kQuick, eDiskGoes::kPulledOut,      kGoneStatus,   kGone,   nullptr},
        {"deep, stops answering",  eRoad::kDeep,  eDiskGoes::kStopsAnswering, kSilentStatus, kSilent, nullptr},
        {"deep, pulled out",       eRoad::kDeep,  eDiskGoes::kPulledOut,      kGoneStatus,   kGone,   nullptr},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A disk that went stays gone: each case scans one of its own.
        CTestFolder folder;
        ASSERT_TRUE(MakeBrowserDisk(folder)) << "the image tools failed";
        tagDrives drives;
        const std::unique_ptr<CDataScanWidget> scan =
            c.road == eRoad::kQuick ? ScanBrowserDisk(drives, false) : ScanDeepWhileTheDiskGoes(drives, c.how);
        ASSERT_NE(scan, nullptr) << "the scan failed or its disk was not pulled";
        if (c.road == eRoad::kQuick) {
            const CDRRefPtr<IDRFileHandle> device = ScannedDisk();
            ASSERT_TRUE(device && PullOut(*device, 0, c.how));
            std::vector<uint8_t> sector(512);
            EXPECT_EQ(device->Read(0, sector.data(), 512), -1);
        }
        ExpectTheEmptyPageSays(c.status, c.said, c.shot);
        scan->Uninitialize(true);
    }
}

// The same over a real device (a loop device over a FUSE file of the test's
// own) whose reads all fail from a point of the deep scan on, its last reads
// included, as a disk's do once its connection was cut.
TEST(ExportSourceGoneTest, AfterADeepScanOfADeviceThatFailedThePageSaysItAtOnce)
{
    CTestFolder folder;
    ASSERT_TRUE(MakeBrowserDisk(folder)) << "the image tools failed";
    CFailingFuseFile file(OfferedImage());
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "no loop devices here";
    // The partition lies from 1 MiB to 41 MiB.
    constexpr uint64_t kPartitionStart = 0x100000;
    constexpr uint64_t kPartitionEnd = 0x2900000;
    for (const uint64_t limit : {uint64_t{64} << 10, uint64_t{20} << 20, uint64_t{39} << 20}) {
        SCOPED_TRACE("reads fail after " + std::to_string(limit) + " bytes of the partition");
        CAttachedLoop loop(file.Path(), CAttachedLoop::eReads::kDirect);
        ASSERT_FALSE(loop.Node().empty()) << "no loop device over the FUSE file";
        file.FailAfter(limit, kPartitionStart, kPartitionEnd);
        {
            tagDrives drives;
            std::unique_ptr<CDataScanWidget> scan;
            {
                const CLossBoxAnswer answer;
                scan = ScanBrowserDisk(drives, true, loop.Node());
            }
            EXPECT_NE(scan, nullptr) << "the scan failed";
            EXPECT_TRUE(file.Failed()) << "no read of the scan failed";
            ExpectTheEmptyPageSays(CExportPathSelectWidget::kStatusSourceSilent, kSilent);
            // The engine lets the loop device go before it is detached.
            if (scan) scan->Uninitialize(true);
        }
        file.Disarm();
    }
}

}  // namespace
