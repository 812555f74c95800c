// Pictures of the wizard's area page over disk images and of its scan-kind
// page, with pixel probes so a blank or cut-off picture fails.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "CGuideModeWidget.h"
#include "CPhoneAnimationButton.h"
#include "CScanItemWidget.h"
#include "CScanSelectWidget.h"
#include "ModePageDisks.h"
#include "Screenshot.h"

namespace {

// Grabs the wizard's guide page and scan-kind page and probes their pixels: accent blue marks
// icons and buttons, dark text marks labels, and each child's rectangle, mapped into page
// coordinates, must lie inside the grab. The guide page is offered two disk images and loaded
// before its first grab; the scan-kind page is grabbed once its window is exposed.
const QColor kAccent(23, 142, 240);
const QColor kDarkText(26, 26, 26);

// Maps the child's top-left corner into page coordinates and keeps its size, so the result can be
// tested against the page's grab.
QRect Inside(const QWidget* child, const QWidget* page)
{
    return QRect(child->mapTo(page, QPoint(0, 0)), child->size());
}

class WizardScreenshotTest : public CModePageDisksTest {};

TEST_F(WizardScreenshotTest, GuidePage)
{
    Offer({s_disks.fixedDisk, s_disks.stick}, true);
    CGuideModeWidget page(nullptr);
    page.resize(960, 580);
    page.show();
    ASSERT_TRUE(Load(page));
    QTest::qWait(50);
    QImage image = GrabScreenshot(&page, "wizard-guide-page");
    EXPECT_TRUE(HasColourNear(image, QRect(0, 0, 960, 120), kAccent, 30)) << "no area icons";
    EXPECT_TRUE(HasColourNear(image, image.rect(), kDarkText, 60)) << "no text";
    const QRect phone = Inside(page.findChild<CPhoneAnimationButton*>(), &page);
    EXPECT_TRUE(image.rect().contains(phone)) << "phone button cut off";
    EXPECT_TRUE(HasColourNear(image, phone, kAccent, 10)) << "phone button";
    const QRect link = Inside(page.findChild<QLabel*>("exprtPathTitleTipsLabel"), &page);
    EXPECT_TRUE(image.rect().contains(link)) << "lost-partition row cut off";
    page.slotPhoneButtonState(true);
    // The widening is animated: a loaded machine draws its end later.
    const bool widened = QTest::qWaitFor(
        [&] {
            // The grab is retaken on each poll and the button's rectangle recomputed each time,
            // because the button keeps widening; qWaitFor gives false once 5000 ms pass without
            // dark text in it.
            image = GrabScreenshot(&page, "wizard-guide-page-phone");
            return HasColourNear(image, Inside(page.findChild<CPhoneAnimationButton*>(), &page), kDarkText, 60);
        },
        5000);
    EXPECT_TRUE(widened) << "widened phone button shows its text";
    page.Uninitialize(true);
}

TEST_F(WizardScreenshotTest, ScanKindPage)
{
    auto* page = new CScanSelectWidget(nullptr);
    page->resize(1000, 640);
    page->slotScanItemCheckStateChange(CScanSelectWidget::kDeepOption, false);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    const QImage image = GrabScreenshot(page, "wizard-scan-kind-page");
    for (const CScanItemWidget* option : page->findChildren<CScanItemWidget*>()) {
        const QRect area = Inside(option, page);
        EXPECT_TRUE(image.rect().contains(area)) << "option cut off";
        EXPECT_TRUE(HasColourNear(image, area, kDarkText, 60)) << "option text";
        EXPECT_TRUE(HasColourNear(image, area, kAccent, 30)) << "option icon";
        // Samples 3 px in from the option's top-left corner, where an unchecked option shows the
        // plain 249,249,249 background and a checked one must not.
        const QRgb corner = image.pixel(area.left() + 3, area.top() + 3);
        if (option->IsChecked()) {
            EXPECT_NE(corner, Opaque(249, 249, 249)) << "the checked option is tinted";
        } else {
            EXPECT_EQ(corner, Opaque(249, 249, 249));
        }
    }
    const QRect start = Inside(page->findChild<QPushButton*>("commonBtn"), page);
    EXPECT_TRUE(HasColourNear(image, start, kAccent, 10)) << "start button";
    delete page;
}

}  // namespace
