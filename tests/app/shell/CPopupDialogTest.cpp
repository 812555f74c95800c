/*
 * Checks the popup dialog base class: that Escape leaves it open while its close button ends exec
 * with 0 and deletes it, that a 10-pixel band around the white panel is left partly transparent
 * for the shadow, that the title-bar setters do nothing when a part was not built, and that
 * subclasses place content in m_contentLayout below the title bar. The first two bool arguments
 * decide whether the title parts are built; the third decides whether the title bar paints its
 * background.
 */
#include "CPopupDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ModalDialog.h"
#include "Screenshot.h"

namespace {

// A void helper, because gtest's ASSERT macros can only return from a function without a value.
void ClickClose(QDialog* dialog)
{
    QPushButton* close = dialog->findChild<QPushButton*>("popwindCloseBtn");
    ASSERT_NE(close, nullptr);
    close->click();
}

TEST(CPopupDialog, EscapeKeepsItOpenAndTheCloseButtonEndsExecWithZero)
{
    QPointer<CPopupDialog> dialog = new CPopupDialog(nullptr, true, true, true);
    bool stayedOpen = false;
    OnModalDialog([&](QDialog* shown) {
        QTest::keyClick(shown, Qt::Key_Escape);
        stayedOpen = shown->isVisible();
        ClickClose(shown);
    });
    EXPECT_EQ(dialog->exec(), 0);
    EXPECT_TRUE(stayedOpen);
    // The dialog goes through deferred deletion, so those events are flushed before the QPointer
    // is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "deleted once closed";
}

TEST(CPopupDialog, TheBandAroundThePanelIsLeftToTheShadow)
{
    auto* dialog = new CPopupDialog(nullptr, true, true, true);
    dialog->resize(300, 200);
    const QImage image = GrabScreenshot(dialog, "popup_dialog_offscreen");
    // Along the middle of each edge the outer ten pixels must not be fully opaque, while ten
    // pixels in from the left and from the bottom-right corner the panel is opaque white; at y 30
    // the title bar's own fill shows.
    for (int inset = 0; inset < 10; ++inset) {
        EXPECT_LT(qAlpha(image.pixel(inset, 150)), 255) << "left band column " << inset;
        EXPECT_LT(qAlpha(image.pixel(299 - inset, 150)), 255) << "right band column " << inset;
        EXPECT_LT(qAlpha(image.pixel(150, 199 - inset)), 255) << "bottom band row " << inset;
        EXPECT_LT(qAlpha(image.pixel(150, inset)), 255) << "top band row " << inset;
    }
    EXPECT_EQ(image.pixel(10, 150), Opaque(255, 255, 255));
    EXPECT_EQ(image.pixel(289, 189), Opaque(255, 255, 255));
    EXPECT_EQ(image.pixel(150, 30), Opaque(250, 250, 250)) << "the title bar's own background";
    delete dialog;
}

TEST(CPopupDialog, SettersReachTheTitleBarPartsAndSkipAbsentOnes)
{
    // With both title parts built, each setter is seen on its child; the renames are applied first
    // so the parts can be looked up by their new names.
    CPopupDialog full(nullptr, true, true, false);
    full.SetTitleLabelText("Title");
    full.SetTitleLabelObjectName("customTitle");
    full.SetTitleLabelFixedSize(120, 20);
    full.SetCloseButtonText("x");
    full.SetCloseButtonObjectName("customClose");
    full.SetCloseButtonFixedSize(24, 24);
    QLabel* title = full.findChild<QLabel*>("customTitle");
    QPushButton* close = full.findChild<QPushButton*>("customClose");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(title->text(), "Title");
    EXPECT_EQ(title->size(), QSize(120, 20));
    EXPECT_EQ(close->text(), "x");
    EXPECT_EQ(close->size(), QSize(24, 24));
    full.SetTitleLabelVisible(false);
    full.SetCloseButtonVisible(false);
    EXPECT_TRUE(title->isHidden());
    EXPECT_TRUE(close->isHidden());

    // Without the parts, every setter must return quietly, and none of them may create a label or
    // button as a side effect.
    CPopupDialog bare(nullptr, false, false, false);
    bare.SetTitleLabelFixedSize(1, 1);
    bare.SetTitleLabelFixedWidth(1);
    bare.SetTitleLabelFixedHeight(1);
    bare.SetTitleLabelStyleSheet("color: red;");
    bare.SetTitleLabelText("t");
    bare.SetTitleLabelObjectName("t");
    bare.SetTitleLabelVisible(true);
    bare.SetCloseButtonFixedSize(1, 1);
    bare.SetCloseButtonlStyleSheet("color: red;");
    bare.SetCloseButtonText("c");
    bare.SetCloseButtonObjectName("c");
    bare.SetCloseButtonVisible(true);
    EXPECT_TRUE(bare.findChildren<QLabel*>().isEmpty());
    EXPECT_TRUE(bare.findChildren<QPushButton*>().isEmpty());
}

TEST(CPopupDialog, SubclassesAddToTheContentBetweenTheTitleBarAndTheBottom)
{
    class CContentDialog : public CPopupDialog {
    public:
        CContentDialog() : CPopupDialog(nullptr, true, true, true)
        {
            content = new QLabel("content", this);
            m_contentLayout->addWidget(content);
        }
        QLabel* content;
    } dialog;
    dialog.resize(300, 200);
    dialog.show();
    QApplication::processEvents();
    // The content starts at or below the 10-pixel band plus the 48-pixel title bar and ends above
    // the bottom band: y 58 and 190 in a 200-high dialog.
    EXPECT_GE(dialog.content->y(), 10 + 48);
    EXPECT_LE(dialog.content->geometry().bottom(), 200 - 10);
}

}  // namespace
