/*
 * Checks the message box: the code exec returns for each way of closing it, that Escape leaves it
 * open, where its labels and buttons sit for each message type and button order, and that each
 * setter reaches the right child. Buttons are found by object name through Control, and the three
 * body labels by creation order through BodyLabels. OnModalDialog takes a callback that receives
 * the shown dialog, which is how the tests press keys and buttons while exec blocks.
 */
#include "CMessageDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "ModalDialog.h"
#include "ShellSettingScope.h"

namespace {

// The desktop's close is the window manager's (Alt+F4, the title bar's close).
enum class eControl { Ok, Cancel, Close, DesktopClose };

// Maps each control to its button by object name; DesktopClose has no button and yields null, so
// callers handle it apart, as the result test does with CloseFromWindowSystem.
QPushButton* Control(QDialog* dialog, eControl control)
{
    switch (control) {
    case eControl::Ok: return dialog->findChild<QPushButton*>("messageOkBtn");
    case eControl::Cancel: return dialog->findChild<QPushButton*>("updateCloseBtn");
    case eControl::Close: return dialog->findChild<QPushButton*>("popwindCloseBtn");
    case eControl::DesktopClose: break;
    }
    return nullptr;
}

// The logo, the bold line and the wrapped text, in the order they were made.
QList<QLabel*> BodyLabels(QDialog* dialog)
{
    // Only direct children are returned, so labels held inside child widgets such as the title bar
    // are left out and the count stays at three.
    return dialog->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

// Allocated with new and no parent: each test hands it either to a unique_ptr or, when the box
// deletes itself on close, to a QPointer.
CMessageDialog* MakeBox(MessageType type, bool cancelFirst, const QString& ok = QString(),
                        const QString& cancel = QString())
{
    return new CMessageDialog(nullptr, type, "Title", "Some words to wrap", ok, cancel, cancelFirst);
}

struct tagResultCase {
    const char* why;
    eControl control;
    bool cancelFirst;
    int expected;
};

TEST(CMessageDialog, EachControlEndsExecWithItsCodeAndEscapeEndsNothing)
{
    // The expected exec result is 1 for OK, 0 for Cancel and 2 for either close; cancelFirst
    // changes only the button order, not the codes.
    const tagResultCase cases[] = {
        {"OK", eControl::Ok, false, 1},
        {"Cancel", eControl::Cancel, false, 0},
        {"close button", eControl::Close, false, 2},
        {"OK with Cancel first", eControl::Ok, true, 1},
        {"Cancel with Cancel first", eControl::Cancel, true, 0},
        {"the desktop's close, as the drawn one", eControl::DesktopClose, false, 2},
    };
    for (const tagResultCase& c : cases) {
        SCOPED_TRACE(c.why);
        // A QPointer rather than an owner, because the box deletes itself when it closes; the
        // pointer going null afterwards is what the last check reads.
        QPointer<CMessageDialog> box = MakeBox(MESSAGE_TYPE_HINT, c.cancelFirst);
        bool stayedOpen = false;
        OnModalDialog([&](QDialog* shown) {
            // Escape first at the focused button, from where it travels up to the dialog.
            QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, Qt::Key_Escape);
            // A second Escape sent straight to the dialog covers the case where the focused button
            // does not pass the key on; stayedOpen records that neither press closed it.
            QTest::keyClick(shown, Qt::Key_Escape);
            stayedOpen = shown->isVisible();
            if (c.control == eControl::DesktopClose) {
                CloseFromWindowSystem(shown);
                return;
            }
            QPushButton* button = Control(shown, c.control);
            ASSERT_NE(button, nullptr);
            button->click();
        });
        // exec blocks until the callback's action ends it, so its return value is the code of the
        // control that was used.
        EXPECT_EQ(box->exec(), c.expected);
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(box.isNull()) << "deleted on close";
    }
}

TEST(CMessageDialog, TypesWithoutIconKeepTheTextColumnInPlace)
{
    // hintTextX keeps the wrapped text's x from the first case, the hint with an icon; every later
    // type, including the unnamed value 4, must put its text at that same x whether or not it
    // shows an icon.
    int hintTextX = -1;
    // clang-format off
    const struct {
        MessageType type;
        bool icon;
    } cases[] = {{MESSAGE_TYPE_HINT, true},   {MESSAGE_TYPE_CAUTION, true},
                 {MESSAGE_TYPE_WARNING, true}, {MESSAGE_TYPE_NONE, false},
                 {static_cast<MessageType>(4), false}};
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        std::unique_ptr<CMessageDialog> box(MakeBox(c.type, true));
        box->show();
        QApplication::processEvents();
        const QList<QLabel*> labels = BodyLabels(box.get());
        ASSERT_EQ(labels.size(), 3);
        // The logo label exists for every type, but only hint, caution and warning give it a
        // picture; none and 4 leave it empty.
        EXPECT_EQ(labels[0]->pixmap(Qt::ReturnByValue).isNull(), !c.icon);
        if (hintTextX < 0) hintTextX = labels[2]->x();
        EXPECT_EQ(labels[2]->x(), hintTextX);
    }
}

TEST(CMessageDialog, LayoutOfTheBox)
{
    CShellSettingScope scope;
    std::unique_ptr<CMessageDialog> box(MakeBox(MESSAGE_TYPE_HINT, false, QString(), QString()));
    box->show();
    QApplication::processEvents();
    // The box has a fixed 420 by 215 size and the text label a fixed 270 by 56 with word wrap;
    // empty button texts fall back to 确定 and 取消.
    EXPECT_EQ(box->size(), QSize(420, 215));
    QLabel* title = box->findChild<QLabel*>("popLabelName");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromStdString(CAppSetting::GetAppSetting()->m_productName));
    EXPECT_EQ(box->findChild<QLabel*>("pDescriptionTitleLabel")->text(), "Title");
    QLabel* content = box->findChild<QLabel*>("pDescriptionContentLabel");
    EXPECT_EQ(content->size(), QSize(270, 56));
    EXPECT_TRUE(content->wordWrap());
    QPushButton* ok = Control(box.get(), eControl::Ok);
    QPushButton* cancel = Control(box.get(), eControl::Cancel);
    EXPECT_EQ(ok->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(cancel->text(), QString::fromUtf8("取消"));
    EXPECT_EQ(ok->property("m_style").toString(), "normal");
    EXPECT_EQ(ok->size(), QSize(76, 24));
    EXPECT_LT(ok->x(), cancel->x()) << "OK first unless Cancel first is asked for";

    std::unique_ptr<CMessageDialog> cancelFirst(MakeBox(MESSAGE_TYPE_HINT, true, "Go", "Stop"));
    cancelFirst->show();
    QApplication::processEvents();
    ok = Control(cancelFirst.get(), eControl::Ok);
    cancel = Control(cancelFirst.get(), eControl::Cancel);
    EXPECT_EQ(ok->text(), "Go");
    EXPECT_EQ(cancel->text(), "Stop");
    EXPECT_LT(cancel->x(), ok->x());
    // geometry().right() is the last pixel column, hence the minus one: a Cancel at x 200 and 76
    // wide ends at 275, so OK must start at 288 to leave a 12-pixel gap.
    EXPECT_EQ(ok->x() - cancel->geometry().right() - 1, 12);
}

TEST(CMessageDialog, EmptyTitleAndTextLeavePlainLabels)
{
    // Empty title and text leave the two body labels as plain QLabels, so the naming, sizing and
    // wrapping seen in LayoutOfTheBox happen only for non-empty text.
    std::unique_ptr<CMessageDialog> box(
        new CMessageDialog(nullptr, MESSAGE_TYPE_HINT, QString(), QString(), QString(), QString(), false));
    const QList<QLabel*> labels = BodyLabels(box.get());
    ASSERT_EQ(labels.size(), 3);
    for (QLabel* label : {labels[1], labels[2]}) {
        EXPECT_TRUE(label->objectName().isEmpty());
        EXPECT_TRUE(label->text().isEmpty());
        EXPECT_EQ(label->minimumSize(), QSize(0, 0));
        EXPECT_EQ(label->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        EXPECT_FALSE(label->wordWrap());
    }
}

TEST(CMessageDialog, OkOpensTheHyperlinkOnlyWithItsFlagAndBeforeEnding)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "flag set" : "flag clear");
        CShellSettingScope scope;
        CMessageDialog* box = MakeBox(MESSAGE_TYPE_HINT, true);
        // The link is passed as a wide string and must be opened as the same address in UTF-8
        // bytes; with the flag clear, OK ends the box without opening anything.
        box->SetOkButtonHyperlink(L"https://h.test/页", open);
        bool openWhileShown = false;
        OnModalDialog([&](QDialog* shown) {
            Control(shown, eControl::Ok)->click();
            // Read inside the callback, right after the click, to show the link is opened before
            // exec returns rather than after.
            openWhileShown = !CShellSettingScope::Opened().empty();
        });
        EXPECT_EQ(box->exec(), 1);
        const std::vector<std::string> expected =
            open ? std::vector<std::string>{"https://h.test/\xE9\xA1\xB5"} : std::vector<std::string>{};
        EXPECT_EQ(CShellSettingScope::Opened(), expected);
        EXPECT_EQ(openWhileShown, open);
    }
}

TEST(CMessageDialog, SetterFamilyReachesEveryPart)
{
    std::unique_ptr<CMessageDialog> box(MakeBox(MESSAGE_TYPE_NONE, false));
    const QList<QLabel*> labels = BodyLabels(box.get());
    // An empty path and a path to a missing file both leave the logo without a picture; only the
    // existing image under Resources next to the executable fills it.
    box->SetLogoLabelImagePath(QString());
    EXPECT_TRUE(labels[0]->pixmap(Qt::ReturnByValue).isNull()) << "an empty path does nothing";
    box->SetLogoLabelImagePath(QCoreApplication::applicationDirPath() + "/Resources/missing.png");
    EXPECT_TRUE(labels[0]->pixmap(Qt::ReturnByValue).isNull()) << "a missing picture leaves the label empty";
    box->SetLogoLabelImagePath(QCoreApplication::applicationDirPath() + "/Resources/common_icon_hint.png");
    EXPECT_FALSE(labels[0]->pixmap(Qt::ReturnByValue).isNull());
    box->SetLogoLabelObjectName("logo");
    box->SetDescriptionTitleLabelText("bold");
    box->SetDescriptionContentLabelText("words");
    box->SetDescriptionContentLabelFixedSize(100, 30);
    box->SetOkButtonText("Yes");
    box->SetCancelButtonText("No");
    box->SetCancelButtonVisible(false);
    EXPECT_EQ(labels[0]->objectName(), "logo");
    EXPECT_EQ(labels[1]->text(), "bold");
    EXPECT_EQ(labels[2]->text(), "words");
    EXPECT_EQ(labels[2]->size(), QSize(100, 30));
    EXPECT_EQ(Control(box.get(), eControl::Ok)->text(), "Yes");
    EXPECT_EQ(Control(box.get(), eControl::Cancel)->text(), "No");
    EXPECT_TRUE(Control(box.get(), eControl::Cancel)->isHidden());

    QPushButton* ok = Control(box.get(), eControl::Ok);
    // The style name goes to the m_style property and no style sheet is set on the button itself,
    // so the look comes from the application style sheet's rules for that property.
    box->SetOkButtonlStyleSheet("warning");
    EXPECT_EQ(ok->property("m_style").toString(), "warning");
    EXPECT_TRUE(ok->styleSheet().isEmpty()) << "the look comes from the application's style sheet";
}

}  // namespace
