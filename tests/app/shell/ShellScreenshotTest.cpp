// Pictures of the shell's dialogs and title bars as a window system shows
// them, each probed on a few pixels so a blank or cut-off picture fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "CMainTitleBarWidget.h"
#include "CMessageDialog.h"
#include "CPopupTitleBarWidget.h"
#include "Screenshot.h"
#include "ShellSettingScope.h"

namespace {

// The accent blue that the hint icon, the OK button and the application logo are all probed for.
const QColor kAccent(23, 142, 240);

// Places the widget, waits until the window system exposes it, and grabs it. A failed exposure
// check still returns the picture, so the pixel checks report what was actually captured.
template <class Widget>
QImage Show(Widget& widget, const QPoint& at, const QString& name)
{
    widget.move(at);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    return GrabScreenshot(&widget, name);
}

TEST(ShellScreenshot, MessageBox)
{
    // The dialog is built against the built-in application settings, and any web page it opens is
    // recorded instead of shown.
    CShellSettingScope scope;
    std::unique_ptr<CMessageDialog> box(new CMessageDialog(
        nullptr, MESSAGE_TYPE_HINT, QString::fromUtf8("扫描已完成"),
        QString::fromUtf8("共找到 128 个文件，请选择要恢复的文件后点击恢复。"), QString(), QString(), true));
    const QImage image = Show(*box, QPoint(100, 100), "message_box");
    // 420 by 215 includes a translucent shadow band, which is why the pixel 2 rows from the top
    // must have alpha below 255.
    ASSERT_EQ(image.size(), QSize(420, 215));
    EXPECT_LT(qAlpha(image.pixel(210, 2)), 255) << "shadow band";
    EXPECT_EQ(image.pixel(200, 20), Opaque(250, 250, 250)) << "title bar";
    EXPECT_EQ(image.pixel(15, 150), Opaque(255, 255, 255)) << "panel";
    QLabel* icon = box->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).value(0);
    ASSERT_NE(icon, nullptr);
    // The icon is the first direct QLabel child, and its rectangle is mapped into dialog
    // coordinates because the picture's origin is the dialog's top left.
    const QRect iconArea(icon->mapTo(box.get(), QPoint(0, 0)), icon->size());
    EXPECT_TRUE(HasColourNear(image, iconArea, kAccent, 4)) << "hint icon";
    QPushButton* ok = box->findChild<QPushButton*>("messageOkBtn");
    // The point (4, 4) lies inside the OK button, away from its edge, where the exact accent
    // colour is expected.
    EXPECT_EQ(image.pixel(ok->mapTo(box.get(), QPoint(4, 4))), kAccent.rgba()) << "OK button";
    QLabel* words = box->findChild<QLabel*>("pDescriptionContentLabel");
    const QRect wordsArea(words->mapTo(box.get(), QPoint(0, 0)), words->size());
    EXPECT_TRUE(HasColourNear(image, wordsArea, QColor(0x66, 0x66, 0x66), 24)) << "text drawn";
}

TEST(ShellScreenshot, PopupDialog)
{
    auto dialog = std::make_unique<CPopupDialog>(nullptr, true, true, true);
    dialog->SetTitleLabelText(QString::fromUtf8("提示"));
    dialog->resize(320, 200);
    const QImage image = Show(*dialog, QPoint(560, 100), "popup_dialog");
    // After resize(320, 200), column 0 and row 199 lie in the shadow band, (160, 150) lies in the
    // white panel and (160, 20) in the title bar.
    EXPECT_LT(qAlpha(image.pixel(0, 100)), 255);
    EXPECT_LT(qAlpha(image.pixel(160, 199)), 255);
    EXPECT_EQ(image.pixel(160, 150), Opaque(255, 255, 255));
    EXPECT_EQ(image.pixel(160, 20), Opaque(250, 250, 250));
    QPushButton* close = dialog->findChild<QPushButton*>("popwindCloseBtn");
    EXPECT_EQ(image.pixel(close->mapTo(dialog.get(), QPoint(10, 10))), Opaque(0xD8, 0xD8, 0xD8)) << "close button";
}

TEST(ShellScreenshot, MainTitleBar)
{
    CShellSettingScope scope;
    CMainTitleBarWidget bar(nullptr);
    bar.resize(900, 60);
    const QImage image = Show(bar, QPoint(100, 400), "main_title_bar");
    EXPECT_EQ(image.pixel(300, 5), Opaque(255, 255, 255)) << "white background";
    QLabel* name = bar.findChild<QLabel*>("MainTitleProductName");
    const QRect nameArea(name->pos(), name->size());
    EXPECT_TRUE(HasColourNear(image, nameArea, QColor(0x33, 0x33, 0x33), 24)) << "product name";
    // The logo is found relative to the product name: a 38 by 38 square that starts 43 pixels left
    // of the name and 11 from the top.
    const QRect logoArea(name->x() - 43, 11, 38, 38);
    EXPECT_TRUE(HasColourNear(image, logoArea, kAccent, 4)) << "application icon";
    QPushButton* close = bar.findChild<QPushButton*>("closeBtn");
    // The point (18, 15) inside the close button should show its light grey background.
    EXPECT_EQ(image.pixel(close->pos() + QPoint(18, 15)), Opaque(0xEE, 0xEE, 0xEE));
}

TEST(ShellScreenshot, PopupTitleBar)
{
    CPopupTitleBarWidget bar(nullptr, true, true, true);
    // The title text is set through the label found by its object name, so the probe below finds
    // the same label.
    bar.findChild<QLabel*>("popLabelName")->setText(QString::fromUtf8("反馈"));
    bar.resize(360, 48);
    const QImage image = Show(bar, QPoint(100, 500), "popup_title_bar");
    EXPECT_EQ(image.pixel(180, 10), Opaque(250, 250, 250));
    QPushButton* close = bar.findChild<QPushButton*>("popwindCloseBtn");
    EXPECT_EQ(image.pixel(close->pos() + QPoint(10, 10)), Opaque(0xD8, 0xD8, 0xD8));
    QLabel* title = bar.findChild<QLabel*>("popLabelName");
    EXPECT_TRUE(HasColourNear(image, QRect(title->pos(), title->size()), QColor(0x33, 0x33, 0x33), 24));
}

}  // namespace
