/*
 * Checks the about dialog against the settings installed by CShellSettingScope. Each hyperlink
 * label must open the setting bound to its object name, whatever it receives. The company link
 * shows the home page address but opens a different setting. The dialog also has a fixed size,
 * shows the configured texts and survives Escape. A last test checks that setting text becomes one
 * wide character per code point.
 */
#include "CAboutDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "CHyperlinkLabel.h"
#include "ShellSettingScope.h"
#include "ShellWidgetSupport.h"

namespace {

TEST(CAboutDialog, EachLinkOpensItsOwnKeyWhateverItShows)
{
    CShellSettingScope scope;
    const CAppSetting& setting = *CAppSetting::GetAppSetting();
    struct Case {
        const char* objectName;
        const std::string& opens;
    };
    // clang-format off
    const Case cases[] = {
        {"LINK_WebUrl", setting.m_homePageUrl},
        {"LINK_WebChat", setting.m_officialWechatUrl},
        {"LINK_Blog", setting.m_officialWeiboUrl},
        {"LINK_lawTip", setting.m_legalStatementUrl},
        {"LINK_userAgree", setting.m_userLicenseUrl},
        {"LINK_companyUrl", setting.m_brandHomePageUrl},
    };
    // clang-format on
    CAboutDialog dialog(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectName);
        auto* link = dialog.findChild<CHyperlinkLabel*>(c.objectName);
        ASSERT_NE(link, nullptr);
        CShellSettingScope::Opened().clear();
        // The signal carries "#", so the opened address can only come from the setting bound to
        // this label.
        emit link->linkActivated("#");
        EXPECT_EQ(CShellSettingScope::Opened(), std::vector<std::string>{c.opens});
    }
    const QString shown = dialog.findChild<CHyperlinkLabel*>("LINK_companyUrl")->text();
    EXPECT_TRUE(shown.contains(QString::fromStdString(setting.m_homePageUrl))) << "shows the home page";
    EXPECT_NE(setting.m_homePageUrl, setting.m_brandHomePageUrl);

    CShellSettingScope::Opened().clear();
    // Called directly, the slot has no sending label to look up, so nothing is opened even for a
    // real address.
    dialog.slotOpenUrl("https://elsewhere.test/");
    EXPECT_TRUE(CShellSettingScope::Opened().empty()) << "no sender, nothing opened";
}

TEST(CAboutDialog, ShowsTheConfiguredNameVersionAndOwnerAndIgnoresEscape)
{
    CShellSettingScope scope;
    QPointer<CAboutDialog> dialog = new CAboutDialog(nullptr);
    EXPECT_EQ(dialog->size(), QSize(400, 386));
    EXPECT_EQ(dialog->findChild<QLabel*>("aboutProductName")->text(), QString::fromUtf8("ZuvelarecMac版"));
    EXPECT_TRUE(dialog->findChild<QLabel*>("commonLabel")->text().contains("Copyright"));
    bool versionShown = false;
    for (QLabel* label : dialog->findChildren<QLabel*>()) versionShown |= label->text().endsWith("版本号：1.0.1.7");
    EXPECT_TRUE(versionShown);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape is delivered through the event system and pending deferred deletions are flushed. A
    // still-valid pointer then shows that Escape neither closed nor deleted the dialog.
    QApplication::sendEvent(dialog, &escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull());
    delete dialog.data();
}

TEST(ShellWidgetSupport, AppSettingTextBecomesOneWideCharacterPerCodePoint)
{
    EXPECT_EQ(GetWStringFromAppSetting("https://a.test/"), L"https://a.test/");
    // A four-byte UTF-8 sequence must become one wide character, so wide characters here hold code
    // points above 16 bits.
    EXPECT_EQ(GetWStringFromAppSetting("https://例子.test/\xF0\x9F\x98\x80"), L"https://例子.test/\U0001F600");
    EXPECT_EQ(GetWStringFromAppSetting(""), L"");
}

}  // namespace
