// Pictures of the name-repair dialog (offer, then the finished progress over
// an empty tree) and of the guide overlay over a plain window, with a few
// pixel probes so a blank or cut-off picture fails.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "CFileRenameDialog.h"
#include "CRenameConfirmWidget.h"
#include "CRenameGuideWidget.h"
#include "CRenameTaskWidget.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"
#include "Screenshot.h"

namespace {

const QColor kHintBlue(23, 142, 240);
const QColor kText(0, 0, 0);

TEST(RenameScreenshotTest, OfferThenFinishedProgress)
{
    QTreeItemModelEx tree(kPathTree, false);
    QPointer<CFileRenameDialog> dialog = new CFileRenameDialog(nullptr, false);
    dialog->Initialize(&tree);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    const QImage offer = GrabScreenshot(dialog.data(), "rename-offer");
    const QRect content(0, 40, offer.width(), offer.height() - 40);
    EXPECT_TRUE(HasColourNear(offer, content, kHintBlue, 30)) << "no hint icon";
    EXPECT_TRUE(HasColourNear(offer, content, kText, 120)) << "no text";

    dialog->slotRenameConfirmReturn(CRenameConfirmWidget::kRenameConfirmRepair);
    CRenameTaskWidget* stage = dialog->TaskStage();
    for (int waited = 0; waited < 10000 && !stage->GetRenameTaskFinish(); waited += 50) QTest::qWait(50);
    ASSERT_TRUE(stage->GetRenameTaskFinish());
    QTest::qWait(50);
    const QImage finished = GrabScreenshot(dialog.data(), "rename-finished");
    EXPECT_TRUE(HasColourNear(finished, content, kText, 120)) << "no text";
    EXPECT_GE(finished.width(), 410);
    delete dialog.data();
}

TEST(RenameScreenshotTest, GuideOverAWindow)
{
    QWidget host;
    host.setStyleSheet("background: white;");
    host.resize(900, 600);
    auto* guide = new CRenameGuideWidget(&host);
    guide->resize(host.size());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage image = GrabScreenshot(&host, "rename-guide");
    // The veil darkens white to a quarter; the picture and the texts stand out.
    EXPECT_TRUE(HasColourNear(image, QRect(0, 0, 60, 60), QColor(64, 64, 64), 6)) << "no veil";
    EXPECT_TRUE(HasColourNear(image, QRect(330, 85, 240, 120), kHintBlue, 40)) << "no picture";
    EXPECT_TRUE(HasColourNear(image, guide->ButtonRect(), QColor(255, 255, 255), 40)) << "no button";
}

}  // namespace
