// Pictures of the feedback, update and about dialogs as a window system shows
// them, each probed on a few pixels so a blank or cut-off picture fails.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "CAboutDialog.h"
#include "CCheckUpdateWidget.h"
#include "CFeekbackDialog.h"
#include "CSendDataThread.h"
#include "CUpdateDialog.h"
#include "Screenshot.h"
#include "ShellSettingScope.h"

namespace {

// Accent colour shared by several probes (buttons, the check animation and the logos), always
// compared with a tolerance rather than exactly.
const QColor kAccent(23, 142, 240);
const QColor kRed(0xD0, 0x02, 0x1B);

// Places the window at a fixed spot and shows it, then waits until it is exposed plus another 50
// ms so painting has settled before the grab is saved under the given name. The exposure check
// uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
QImage Show(QWidget& widget, const QString& name)
{
    widget.move(100, 100);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTest::qWait(50);
    return GrabScreenshot(&widget, name);
}

// Maps the child's origin into the window's coordinates and keeps the child's size, giving the
// part of the window's screenshot the child covers. For example, a child at (20, 30) inside the
// window with size 94×30 gives QRect(20, 30, 94, 30).
QRect AreaOf(QWidget* widget, QWidget* window) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); }

class DialogScreenshot : public ::testing::Test {
protected:
    // Both the constructor and the destructor clear the global update state, so values one case
    // sets (such as g_bUpdateCompleted or g_latestUpdateInformation) cannot leak into the next
    // case.
    DialogScreenshot() { Forget(); }
    ~DialogScreenshot() override { Forget(); }
    static void Forget()
    {
        g_bUpdateCompleted = false;
        g_latestUpdateInformation.ClearData();
    }
    // A dialog whose check waits long enough to be pictured.
    static std::unique_ptr<CUpdateDialog> WaitingUpdateDialog()
    {
        tagSupportPost post;
        post.host = "127.0.0.1";
        post.port = 9;
        return std::make_unique<CUpdateDialog>(nullptr, post, 60000);
    }
    // Several stages can hold children with the same object name, so only visible ones count, and
    // the last visible match found wins. If none is visible, the ASSERT returns from Probe only,
    // and the case goes on with its other checks. SCOPED_TRACE tags any failure with the object
    // name.
    static void Probe(const QImage& image, QWidget* window, const char* objectName, const QColor& colour)
    {
        SCOPED_TRACE(objectName);
        QWidget* part = nullptr;
        for (QWidget* candidate : window->findChildren<QWidget*>(objectName)) {
            if (candidate->isVisible()) part = candidate;
        }
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(HasColourNear(image, AreaOf(part, window), colour, 24));
    }

    CShellSettingScope m_scope;
};

TEST_F(DialogScreenshot, Feedback)
{
    CSendDataThread dropping{tagSupportPost{}};
    std::unique_ptr<CFeekbackDialog> dialog(new CFeekbackDialog(nullptr, "", &dropping));
    // With delete-on-close off, closing the dialog only hides it, so the unique_ptr stays the only
    // owner and deletes it exactly once.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->findChild<QTextEdit*>("feekbackContentEdit")
        ->setPlainText(QString::fromUtf8("扫描很快，希望能支持更多格式。"));
    // The phone field is picked by child order, as the second QLineEdit, because it is not looked
    // up by name.
    dialog->findChildren<QLineEdit*>()[1]->setText("13800-13800");
    dialog->findChild<QPushButton*>("commonBtn")->click();  // the phone tip
    const QImage image = Show(*dialog, "feedback_dialog");
    // The size is asserted first because the fixed pixel at (300, 200) means nothing in a picture
    // of another size.
    ASSERT_EQ(image.size(), QSize(620, 420));
    EXPECT_EQ(image.pixel(300, 200), Opaque(255, 255, 255)) << "panel";
    Probe(image, dialog.get(), "commonBtn", kAccent);
    Probe(image, dialog.get(), "feekbackContentEdit", QColor(0x4C, 0x4C, 0x4C));
    Probe(image, dialog.get(), "feekbackTipsLabel", kRed);
}

TEST_F(DialogScreenshot, UpdateCheckPage)
{
    std::unique_ptr<CUpdateDialog> dialog = WaitingUpdateDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QImage image = Show(*dialog, "update_check");
    ASSERT_EQ(image.size(), QSize(420, 340));
    // The animation has no named child to probe, so a fixed rectangle of the 420×340 picture is
    // searched for the accent colour.
    EXPECT_TRUE(HasColourNear(image, QRect(100, 40, 220, 110), kAccent, 24)) << "animation";
    Probe(image, dialog.get(), "updateCloseBtn", QColor(0x98, 0x98, 0x98));
}

TEST_F(DialogScreenshot, UpdateFailedPage)
{
    std::unique_ptr<CUpdateDialog> dialog = WaitingUpdateDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Calling the slot with false turns the dialog to its failed page directly, without waiting
    // for its check to end.
    dialog->slotCheckUpdateWidgetFinished(false);
    const QImage image = Show(*dialog, "update_failed");
    EXPECT_TRUE(HasColourNear(image, QRect(150, 40, 120, 120), kRed, 24)) << "failure picture";
    Probe(image, dialog.get(), "commonBtn", kAccent);
}

TEST_F(DialogScreenshot, UpdateNoUpdatePage)
{
    // Set before construction, and hasUpdate stays false because Forget cleared it, so the dialog
    // is built in the state this case pictures.
    g_bUpdateCompleted = true;
    std::unique_ptr<CUpdateDialog> dialog(new CUpdateDialog(nullptr));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QImage image = Show(*dialog, "update_no_update");
    EXPECT_TRUE(HasColourNear(image, QRect(150, 40, 120, 100), kAccent, 8)) << "logo";
    Probe(image, dialog.get(), "updateCloseBtn", QColor(0x98, 0x98, 0x98));
}

TEST_F(DialogScreenshot, UpdateNewVersionPage)
{
    g_bUpdateCompleted = true;
    // All of the update information is filled in before the dialog is constructed.
    g_latestUpdateInformation.hasUpdate = true;
    g_latestUpdateInformation.version = "2.0.0";
    g_latestUpdateInformation.description = "更快的深度扫描\n支持更多文件格式\n修复已知问题";
    std::unique_ptr<CUpdateDialog> dialog(new CUpdateDialog(nullptr));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QImage image = Show(*dialog, "update_new_version");
    Probe(image, dialog.get(), "commonBtn", kAccent);
    Probe(image, dialog.get(), "update_info_Edit", QColor(0x66, 0x66, 0x66));
}

TEST_F(DialogScreenshot, About)
{
    std::unique_ptr<CAboutDialog> dialog(new CAboutDialog(nullptr));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const QImage image = Show(*dialog, "about_dialog");
    // The size is asserted before the fixed logo rectangle at (160, 30) is searched.
    ASSERT_EQ(image.size(), QSize(400, 386));
    Probe(image, dialog.get(), "aboutProductName", QColor(0x33, 0x33, 0x33));
    Probe(image, dialog.get(), "LINK_WebUrl", QColor(0x66, 0x66, 0x66));
    Probe(image, dialog.get(), "LINK_companyUrl", QColor(0x66, 0x66, 0x66));
    EXPECT_TRUE(HasColourNear(image, QRect(160, 30, 80, 100), kAccent, 8)) << "logo";
}

}  // namespace
