// The recovery dialog opened after the scanned disk stopped answering: its
// destination page says so at once, before any folder is typed, and offers
// to ask the disk again.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

#include "BrowserDisk.h"
#include "CDataScanWidget.h"
#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "FailingReadHolder.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRTreeListRecords.h"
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

TEST(ExportSourceGoneTest, TheDestinationPageSaysTheSourceStoppedAnsweringBeforeAFolderIsTyped)
{
    CTestFolder folder;
    ASSERT_TRUE(MakeBrowserDisk(folder)) << "the image tools failed";
    // The drive rows are freed however the case ends.
    struct tagDrives : QListModelCommon {
        ~tagDrives() override { GetScanDrive()->DeleteAllListItems(this, 0, kListTypeFiles); }
    } drives;
    const std::unique_ptr<CDataScanWidget> scan = ScanBrowserDisk(drives, false);
    ASSERT_NE(scan, nullptr);
    const CDRRefPtr<IDRFileHandle> device = ScannedDisk();
    ASSERT_TRUE(device && PullOut(*device, 0, eDiskGoes::kStopsAnswering));
    // A read finds it gone, as the scan's or a preview's does.
    std::vector<uint8_t> sector(512);
    EXPECT_EQ(device->Read(0, sector.data(), 512), -1);

    auto* dialog = new CExportFileDialog(nullptr);
    CExportPathSelectWidget* page = dialog->GetPathPage();
    page->Initialize(kTreePath, nullptr, nullptr, nullptr, nullptr, 1024, false);
    ASSERT_TRUE(page->findChild<QLineEdit*>("exportPathEdit")->text().isEmpty());
    EXPECT_EQ(page->GetStatus(), CExportPathSelectWidget::kStatusSourceSilent);
    EXPECT_EQ(page->findChild<QLabel*>("exportErrorLabel")->text(),
              QString::fromUtf8("源磁盘已停止响应，暂时无法恢复文件。请检查磁盘连接，待其恢复响应后点击确定重试。"));
    EXPECT_TRUE(page->findChild<QPushButton*>("exportConfirmButton")->isEnabled());
    dialog->show();
    QTest::qWait(50);
    const QImage image = GrabScreenshot(dialog, "export-destination-source-silent");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 40, image.width(), image.height() - 40), kCaution, 30)) << "caution icon";
    delete dialog;
    scan->Uninitialize(true);
}

}  // namespace
