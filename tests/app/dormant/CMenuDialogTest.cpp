/*
 * Drives each menu entry and two slots on a fresh CMenuDialog. It records the four navigation
 * signals, the addresses opened through the settings scope and whether the menu was deleted.
 * Entries are found by the "menuBtn" object name and their visible text. Every case also checks
 * that no log archive file appears.
 */
#include "CMenuDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

#include <functional>

#include "CAppDir.h"
#include "ShellSettingScope.h"

namespace {

struct tagSignalCounts {
    int update = 0;
    int feedback = 0;
    int about = 0;
    int import = 0;
    // All four counters are compared, so a case states exactly which signals fired, with zero for
    // the rest.
    bool operator==(const tagSignalCounts& o) const
    {
        return update == o.update && feedback == o.feedback && about == o.about && import == o.import;
    }
};

struct tagMenuCase {
    const char* why;
    std::function<void(CMenuDialog&)> act;
    bool opensHomePage;
    tagSignalCounts emitted;
    bool deleted;  // closed; "about" only hides the menu
};

QPushButton* Entry(CMenuDialog& menu, const char* text)
{
    for (QPushButton* entry : menu.findChildren<QPushButton*>("menuBtn")) {
        // The label must equal the UTF-8 decoded table text exactly; null is returned when no
        // entry matches.
        if (entry->text() == QString::fromUtf8(text)) return entry;
    }
    return nullptr;
}

std::function<void(CMenuDialog&)> Click(const char* text)
{
    return [text](CMenuDialog& menu) {
        QPushButton* entry = Entry(menu, text);
        // An ASSERT in a lambda only leaves the lambda, so a missing entry fails the case without
        // ending the loop.
        ASSERT_NE(entry, nullptr) << text;
        entry->click();
    };
}

TEST(CMenuDialog, EntriesAndSlotsDoWhatTheMenuAsks)
{
    CShellSettingScope scope;
    const QString archive = QString::fromStdString(CAppDir::GetAppExportLogFilePath());
    // The archive's prior existence is recorded so the check holds whether or not one was there
    // already.
    const bool archiveBefore = QFileInfo::exists(archive);
    const tagMenuCase cases[] = {
        {"官方网站", Click("官方网站"), true, {}, true},
        {"导出日志 writes nothing", Click("导出日志"), false, {}, true},
        {"导入扫描结果", Click("导入扫描结果"), false, {0, 0, 0, 1}, true},
        {"关于软件", Click("关于软件"), false, {0, 0, 1, 0}, false},
        {"update slot", [](CMenuDialog& m) { m.slotUpdateBtnClicked(false); }, false, {1, 0, 0, 0}, true},
        {"feedback slot", [](CMenuDialog& m) { m.slotFeedbackBtnClicked(false); }, false, {0, 1, 0, 0}, true},
    };
    for (const tagMenuCase& c : cases) {
        SCOPED_TRACE(c.why);
        CShellSettingScope::Opened().clear();
        QPointer<CMenuDialog> menu = new CMenuDialog(nullptr);
        menu->setAttribute(Qt::WA_DeleteOnClose);  // so a close shows as a deletion
        EXPECT_EQ(menu->findChildren<QPushButton*>("menuBtn").size(), 4);
        tagSignalCounts counts;
        QObject::connect(menu, &CMenuDialog::signalMenuGotoUpdate, [&] { ++counts.update; });
        QObject::connect(menu, &CMenuDialog::signalMenuGotoFeedback, [&] { ++counts.feedback; });
        QObject::connect(menu, &CMenuDialog::signalMenuGotoAbout, [&] { ++counts.about; });
        QObject::connect(menu, &CMenuDialog::signalMenuGotoImportData, [&] { ++counts.import; });
        menu->show();
        c.act(*menu);
        EXPECT_TRUE(counts == c.emitted);
        EXPECT_EQ(CShellSettingScope::Opened(),
                  c.opensHomePage ? std::vector<std::string>{CAppSetting::GetAppSetting()->m_homePageUrl}
                                  : std::vector<std::string>{});
        EXPECT_EQ(QFileInfo::exists(archive), archiveBefore) << "no log archive is written";
        // Deferred deletions are flushed before the check. A surviving menu must be hidden and is
        // deleted here, so each case starts fresh.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(menu.isNull(), c.deleted);
        if (!menu.isNull()) {
            EXPECT_TRUE(menu->isHidden());
            delete menu.data();
        }
    }
}

}  // namespace
