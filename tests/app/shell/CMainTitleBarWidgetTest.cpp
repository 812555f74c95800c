/*
 * Checks the main title bar through its child widgets, found by object name or, for the two text
 * buttons, by their text. It covers the maximise button's state property, which of the three
 * window-button signals a click emits, what the contact and site buttons do, and the left-to-right
 * order of the parts after a real layout pass. Tests that open a link or read the product name
 * hold a CShellSettingScope, and read the links asked for through its Opened() list.
 */
#include "CMainTitleBarWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <vector>

#include "ShellSettingScope.h"

namespace {

// Returns the first child named titleBtn whose text equals the UTF-8 string, or null when none
// matches; the text buttons share that object name, so only their text tells them apart.
QPushButton* TextButton(CMainTitleBarWidget& bar, const char* text)
{
    for (QPushButton* button : bar.findChildren<QPushButton*>("titleBtn")) {
        if (button->text() == QString::fromUtf8(text)) return button;
    }
    return nullptr;
}

TEST(CMainTitleBarWidget, ChangeWidgetSizeSetsTheMaximiseLook)
{
    CMainTitleBarWidget bar(nullptr);
    QPushButton* maxButton = bar.findChild<QPushButton*>("maxBtn");
    ASSERT_NE(maxButton, nullptr);
    // The look is read back from the m_state dynamic property: true gives max and false gives min.
    bar.ChangeWidgetSize(true);
    EXPECT_EQ(maxButton->property("m_state").toString(), "max");
    bar.ChangeWidgetSize(false);
    EXPECT_EQ(maxButton->property("m_state").toString(), "min");
}

TEST(CMainTitleBarWidget, EachWindowButtonReportsItsOwnClickOnly)
{
    using Signal = void (CTitleBarWidget::*)(bool);
    struct tagCase {
        const char* button;
        Signal signal;
    };
    // Each case builds a fresh bar with a spy on all three signals, so one click is checked
    // against every signal: its own spy must count 1 and the other two 0.
    const tagCase kCases[] = {
        {"closeBtn", &CTitleBarWidget::signalCloseBtnClicked},
        {"minBtn", &CTitleBarWidget::signalMinBtnClicked},
        {"maxBtn", &CTitleBarWidget::signalMaxBtnClicked},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.button);
        CMainTitleBarWidget bar(nullptr);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // The spies are held by unique_ptr because QSignalSpy cannot be copied into the vector;
        // spies[i] watches kCases[i].signal.
        for (const tagCase& each : kCases) spies.push_back(std::make_unique<QSignalSpy>(&bar, each.signal));
        QPushButton* button = bar.findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        button->click();
        for (size_t i = 0; i < std::size(kCases); ++i)
            EXPECT_EQ(spies[i]->count(), kCases[i].signal == c.signal ? 1 : 0) << kCases[i].button;
    }
}

TEST(CMainTitleBarWidget, CustomerServiceOpensTheContactPageAndTheSiteButtonAsksForTheMenu)
{
    CShellSettingScope scope;
    CMainTitleBarWidget bar(nullptr);
    QSignalSpy menu(&bar, &CMainTitleBarWidget::signalTitleBarGotoMenu);
    QPushButton* contact = TextButton(bar, "客服");
    QPushButton* site = TextButton(bar, "官网");
    ASSERT_NE(contact, nullptr);
    ASSERT_NE(site, nullptr);

    // The contact button opens the contacts URL from the app settings and emits no menu signal;
    // the site button only emits signalTitleBarGotoMenu, so Opened() still holds one entry after
    // it.
    contact->click();
    EXPECT_EQ(CShellSettingScope::Opened(), std::vector<std::string>{CAppSetting::GetAppSetting()->m_contactsUsUrl});
    EXPECT_EQ(menu.count(), 0);

    site->click();
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(CShellSettingScope::Opened().size(), 1u) << "the site button opens nothing itself";
}

TEST(CMainTitleBarWidget, WindowButtonsLeftNameInTheMiddleTextButtonsRight)
{
    CShellSettingScope scope;
    CMainTitleBarWidget bar(nullptr);
    bar.resize(900, 60);
    // Showing the bar and running events lets the layout place the children, so their x positions
    // can be compared; each widget must lie to the right of the one before it.
    bar.show();
    QApplication::processEvents();
    // clang-format off
    const QWidget* order[] = {
        bar.findChild<QPushButton*>("closeBtn"), bar.findChild<QPushButton*>("minBtn"),
        bar.findChild<QPushButton*>("maxBtn"), bar.findChild<QLabel*>("MainTitleProductName"),
        TextButton(bar, "客服"), TextButton(bar, "官网"),
    };
    // clang-format on
    for (size_t i = 0; i < std::size(order); ++i) {
        ASSERT_NE(order[i], nullptr) << i;
        if (i > 0) {
            EXPECT_LT(order[i - 1]->x(), order[i]->x()) << i;
        }
    }
    EXPECT_EQ(bar.height(), 60);
    EXPECT_EQ(bar.findChild<QLabel*>("MainTitleProductName")->text(),
              QString::fromStdString(CAppSetting::GetAppSetting()->m_productName));
}

}  // namespace
