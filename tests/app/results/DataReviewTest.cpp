// The results page over the trees of a FAT32 disk made and scanned here, and
// over empty trees: the automatic step after showing, the counters and the
// recover button, searches from the box and their popup, and recovery of a
// previewed file and of the checked search results.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "BrowserDisk.h"
#include "CAppServerGlobalSetting.h"
#include "CDataReviewWidget.h"
#include "CDataScanWidget.h"
#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "CExportTaskWidget.h"
#include "CIconTextButton.h"
#include "CMessageDialog.h"
#include "CPopupTitleBarWidget.h"
#include "CSearchLineEdit.h"
#include "CSearchSettingWidget.h"
#include "CSearchTypeSetting.h"
#include "CSearchWidget.h"
#include "CViewWidget.h"
#include "FINDFILES_ATTRIBOTE_PARA.h"
#include "ImageDiskScan.h"
#include "ModalDialog.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecordingOpener.h"
#include "ScanRecordQuery.h"
#include "Screenshot.h"
#include "SearchDisk.h"
#include "SearchKinds.h"
#include "TestFolder.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// Empty result trees, as a scan that found nothing leaves them.
struct tagEmptyTrees {
    // The three trees are path, file type and deleted files, in the order Initialize takes them.
    QTreeItemModelEx path{kTreePath, false};
    QTreeItemModelEx fileType{kTreeFileType, false};
    QTreeItemModelEx deleted{kTreeDeleted, false};
};

// The Chinese interface texts in this file are written as UTF-8 literals and go through this
// helper.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The remote settings, as the program starts them; gone with their state file at the end.
class CScopedRemoteSettings {
public:
    // The settings are started for as long as this object lives. Cases keep it in a std::optional
    // so it exists only where a case wants it.
    CScopedRemoteSettings() { CAppServerGlobalSetting::Initialize(); }
    ~CScopedRemoteSettings()
    {
        CAppServerGlobalSetting::Uninitialize();
        // The state file is removed after Uninitialize, so the next case starts with no saved
        // state.
        std::remove(CAppServerGlobalSetting::DefaultStateFilePath().c_str());
    }
    CScopedRemoteSettings(const CScopedRemoteSettings&) = delete;
    CScopedRemoteSettings& operator=(const CScopedRemoteSettings&) = delete;
};

// The reuse question's buttons, the same on every route to it.
const QStringList kReuseButtonOrder = {QString::fromUtf8("重新扫描"), QString::fromUtf8("确认复用")};

// This returns the first push button below page whose text matches, or null if there is none.
QPushButton* ButtonWithText(QWidget* page, const char* text)
{
    for (QPushButton* button : page->findChildren<QPushButton*>())
        if (button->text() == Utf8(text)) return button;
    return nullptr;
}

// Relative path -> bytes of every file below root.
std::map<std::string, std::string> LeavesBelow(const QString& root)
{
    // The map's keys are bare file names, not paths below root. Because insert keeps the first
    // entry, two files of one name in different folders count only once.
    std::map<std::string, std::string> leaves;
    QDir dir(root);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        QFile file(info.filePath());
        // A file that cannot be opened is left out of the map.
        if (file.open(QIODevice::ReadOnly)) leaves[info.fileName().toStdString()] = file.readAll().toStdString();
    }
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const auto& leaf : LeavesBelow(info.filePath())) leaves.insert(leaf);
    return leaves;
}

// The page's moment after showing, which leads to its reminder or its
// automatic step: a case waits for it to have passed (the timer fired and
// its slot returned, or stopped), not for a time.
constexpr int kMomentWithinMs = 30000;

bool MomentPassed(CDataReviewWidget* page)
{
    // The timer is looked up by its object name. If it is missing, the function gives false at
    // once.
    auto* moment = page->findChild<QTimer*>("dataReviewReminderTimer");
    // qWaitFor processes events while it waits, so the timer's slot gets to run; the wait ends
    // once the timer is no longer active, or after 30 s.
    return moment != nullptr && QTest::qWaitFor([moment] { return !moment->isActive(); }, kMomentWithinMs);
}

std::string ContentOf(const std::string& path)
{
    // The expected bytes are rebuilt from the search disk's table entry for the path and the
    // path's first character. An unknown path gives an empty string.
    for (const tagSearchFile& file : SearchFiles())
        if (file.path == path) return PatternFiller(file.bytes, path[0]);
    return std::string();
}

TEST(DataReviewEmptyTest, AnEmptyScanMovesOnByItselfAfterAMoment)
{
    struct Case {
        const char* why;
        int scanType;
        int mediaFlag;
        int code;
    } const kCases[] = {
        {"quick scan, no saved record", kScanQuick, 0, kDataReviewDeepScan},
        {"formatted-partition scan", kScanFormatted, 0, kDataReviewDeepScan},
        {"deep scan of a removable medium", kScanDeep, 1, kDataReviewDiskScan},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagEmptyTrees trees;
        // The page is made on the heap and deleted only after Uninitialize, the same order used
        // throughout this file.
        auto* page = new CDataReviewWidget(nullptr);
        QSignalSpy codes(page, &CDataReviewWidget::signalDataReviewReturn);
        // The drive name carries the process id, so no saved record from another run can match it.
        // That is what makes these cases "no saved record".
        page->Initialize(c.scanType, 0, 0, &trees.path, &trees.fileType, &trees.deleted, kSceneHome, false, c.mediaFlag,
                         QString("Q%1:").arg(QCoreApplication::applicationPid()));
        // Initialize alone emits nothing; the code comes only after the page's moment.
        EXPECT_TRUE(codes.isEmpty()) << "not before the page was shown";
        ASSERT_TRUE(codes.wait(kMomentWithinMs));
        EXPECT_EQ(codes.takeFirst().at(0).toInt(), c.code);
        // Both values start opposite to what is expected, so GetLoadDataResult must overwrite them
        // to pass.
        bool reuse = true;
        QString record = "x";
        page->GetLoadDataResult(reuse, record);
        EXPECT_FALSE(reuse);
        EXPECT_TRUE(record.isEmpty());
        page->Uninitialize();
        delete page;
    }
}

TEST(DataReviewEmptyTest, AnEmptyDeepScanWithoutTheMediaFlagShowsTheReminder)
{
    tagEmptyTrees trees;
    auto* page = new CDataReviewWidget(nullptr);
    QSignalSpy codes(page, &CDataReviewWidget::signalDataReviewReturn);
    QStringList texts;
    bool shown = false;
    // The handler collects every label's text from the dialog and then answers it with done(1).
    OnModalDialog([&](QDialog* box) {
        for (QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
        shown = true;
        box->done(1);
    });
    page->Initialize(kScanDeep, 0, 0, &trees.path, &trees.fileType, &trees.deleted, kSceneHome, false, 0, "Q:");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, kMomentWithinMs));
    EXPECT_TRUE(texts.contains(Utf8("扫描完成！")));
    EXPECT_TRUE(texts.contains(Utf8("数据扫描已完成，您可在页面中查找需要恢复的文件数据。")));
    // Once the moment has passed, no code was sent: an empty deep scan without the media flag
    // stays on its page after the reminder.
    ASSERT_TRUE(MomentPassed(page));
    EXPECT_TRUE(codes.isEmpty());
    // Without the media flag, the whole-disk button is not visible on the page.
    EXPECT_FALSE(ButtonWithText(page, "物理磁盘")->isVisibleTo(page));
    page->Uninitialize();
    delete page;
}

// The page goes while its reminder is still open (the user left it just as
// the reminder came up): the reminder goes with it, and nothing is freed twice.
TEST(DataReviewEmptyTest, APageThatGoesWhileItsReminderIsOpenTakesTheReminder)
{
    tagEmptyTrees trees;
    // QPointer becomes null when the page is deleted, and that is how the wait below can see the
    // deletion made inside the handler.
    QPointer<CDataReviewWidget> page = new CDataReviewWidget(nullptr);
    QPointer<QDialog> reminder;
    OnModalDialog([&](QDialog* box) {
        reminder = box;
        // The page is uninitialized and deleted from inside the dialog handler, while the reminder
        // is still open.
        page->Uninitialize();
        delete page;
    });
    page->Initialize(kScanDeep, 0, 0, &trees.path, &trees.fileType, &trees.deleted, kSceneHome, false, 0, "Q:");
    // Both waits must end: the page is gone, and the reminder it opened is destroyed as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }, kMomentWithinMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reminder.isNull(); }, kMomentWithinMs));
}

// What the page reminds the user of after each kind of scan and each end.
TEST(DataReviewEmptyTest, TheReminderTellsHowTheScanEnded)
{
    using End = CDataReviewWidget::eScanEnd;
    struct Case {
        const char* why;
        int scanType;
        End end;
        bool finishAllowed;  // the remote settings allow the quick scans' own reminder
        const char* title;   // null: no reminder
        const char* text;
    };
    const char* const kStopped = "扫描已被停止，结果并不完整，您可在页面中查找已扫描出的文件数据。";
    // clang-format off
    const Case kCases[] = {
        {"a complete deep scan", kScanDeep, End::Complete, false, "扫描完成！", "数据扫描已完成，您可在页面中查找需要恢复的文件数据。"},
        {"a deep scan the user stopped", kScanDeep, End::Stopped, false, "扫描已停止！", kStopped},
        // The scanning page told these in a box of its own: no second box.
        {"a deep scan whose source was lost", kScanDeep, End::SourceLost, true, nullptr, nullptr},
        {"a record that could not be read", kScanDeep, End::NothingLoaded, true, nullptr, nullptr},
        {"a quick scan whose source was lost", kScanQuick, End::SourceLost, true, nullptr, nullptr},
        // The quick scans' own reminder waits for the remote settings; a stop is told regardless.
        {"a complete quick scan", kScanQuick, End::Complete, true, "扫描完成！", "若快速扫描没有需要的文件，可进入深度恢复模式，深度扫描可能需要等待较长时间。"},
        {"a complete quick scan, the settings not allowing it", kScanQuick, End::Complete, false, nullptr, nullptr},
        {"a lost-partition scan the user stopped", kScanLostPartition, End::Stopped, false, "扫描已停止！", kStopped},
        {"a complete lost-partition scan: not the quick scan's advice", kScanLostPartition, End::Complete, true, "扫描完成！", "丢失分区扫描已完成，您可在页面中查找该分区中需要恢复的文件数据。"},
        {"a complete lost-partition scan, the settings not allowing it", kScanLostPartition, End::Complete, false, nullptr, nullptr},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // EndReminder is static, so each case asks it directly without making a page.
        const std::optional<CDataReviewWidget::tagReminder> reminder =
            CDataReviewWidget::EndReminder(c.scanType, c.end, c.finishAllowed);
        EXPECT_EQ(reminder.has_value(), c.title != nullptr);
        // Texts are compared only when both sides have a reminder; the has_value check above
        // already reports any mismatch.
        if (!reminder || !c.title) continue;
        EXPECT_EQ(reminder->title, Utf8(c.title));
        EXPECT_EQ(reminder->text, Utf8(c.text));
    }
}

// The page opened after a scan shows its reminder, the remote settings read
// for the quick scans' own.
TEST(DataReviewEmptyTest, TheOpenedPageShowsTheReminderOfItsScan)
{
    using End = CDataReviewWidget::eScanEnd;
    struct Case {
        const char* why;
        int scanType;
        End end;
        bool remoteSettings;
    };
    // clang-format off
    const Case kCases[] = {
        {"a complete deep scan", kScanDeep, End::Complete, false},
        {"a deep scan the user stopped", kScanDeep, End::Stopped, false},
        {"a lost-partition scan the user stopped", kScanLostPartition, End::Stopped, false},
        {"a complete lost-partition scan", kScanLostPartition, End::Complete, true},
    };
    // clang-format on
    int shot = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagEmptyTrees trees;
        // The settings exist only for cases that ask for them, and they are destroyed at the end
        // of the iteration, state file included.
        std::optional<CScopedRemoteSettings> settings;
        if (c.remoteSettings) settings.emplace();
        const std::optional<CDataReviewWidget::tagReminder> expected =
            CDataReviewWidget::EndReminder(c.scanType, c.end, c.remoteSettings);
        ASSERT_TRUE(expected);
        auto* page = new CDataReviewWidget(nullptr);
        QStringList texts;
        bool shown = false;
        // A 10 ms poll finds the modal box through activeModalWidget however it was opened. It
        // skips a box that is not yet visible.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            // The running count gives each case's screenshot its own file name.
            EXPECT_FALSE(GrabScreenshot(box, QString("results_reminder_%1").arg(shot++)).isNull());
            for (QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
            shown = true;
            box->done(1);
        });
        watch.start(10);
        // The scan's end is set before Initialize, so the page knows it when its moment comes.
        page->SetScanEnd(c.end);
        page->Initialize(c.scanType, 0, 0, &trees.path, &trees.fileType, &trees.deleted, kSceneHome, false, 0, "Q:");
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown; }, kMomentWithinMs)) << "no reminder came up";
        EXPECT_TRUE(texts.contains(expected->title)) << texts.join("|").toStdString();
        EXPECT_TRUE(texts.contains(expected->text)) << texts.join("|").toStdString();
        page->Uninitialize();
        delete page;
    }
}

// Files ticked before the reminder's moment mean the user is at work on the
// results: no reminder comes up over the recovery they go on to.
TEST(DataReviewEmptyTest, NoReminderComesUpOverAUserWhoHasTickedFiles)
{
    tagEmptyTrees trees;
    auto* page = new CDataReviewWidget(nullptr);
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            box->done(1);
        }
    });
    watch.start(10);
    page->Initialize(kScanDeep, 0, 0, &trees.path, &trees.fileType, &trees.deleted, kSceneHome, false, 0, "Q:");
    // The call reports 2 checked files and 3 checked items before the moment fires. That tick is
    // what must keep the reminder from showing.
    page->slotCheckStateChange(7, 9000, 2, 4000, 3);
    ASSERT_TRUE(MomentPassed(page));
    EXPECT_FALSE(shown);
    page->Uninitialize();
    delete page;
}

TEST(DataReviewEmptyTest, TheRecoverButtonFollowsTheSelectedCount)
{
    struct Case {
        const char* why;
        unsigned long long checkedFiles, checkedItems;
        bool enabled;
        bool selectedText;
    } const kCases[] = {
        {"nothing marked", 0, 0, false, false},
        {"tree items marked but no file selected", 0, 3, false, true},
        {"files selected", 2, 3, true, true},
    };
    // One page and one set of trees serve every case. The page is never shown or initialized,
    // since only the button's state is read.
    tagEmptyTrees trees;
    CDataReviewWidget page(nullptr);
    QPushButton* recover = ButtonWithText(&page, "恢复");
    ASSERT_NE(recover, nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The first, second and fourth arguments stay the same. The button follows the third, the
        // checked files, so 0 files with 3 items leaves it disabled.
        page.slotCheckStateChange(7, 9000, c.checkedFiles, 4000, c.checkedItems);
        EXPECT_EQ(recover->isEnabled(), c.enabled);
    }
    // Every count is set back to zero, after which no label may still show the selected-files
    // text.
    page.slotCheckStateChange(0, 0, 0, 0, 0);
    for (QLabel* label : page.findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(Utf8("个文件")));
}

TEST(DataReviewEmptyTest, AnEmptyQuickScanAsksToReuseASavedRecord)
{
    struct Case {
        const char* why;
        eRecordFit fit;
        int dialogResult;
        int code;
        bool reuse;
        const char* asked;  // null: no question
    } const kCases[] = {
        {"reuse", eRecordFit::Same, 1, kDataReviewDeepScan, true, "检测到电脑上保存了该盘符以前扫描的数据"},
        {"scan again", eRecordFit::Same, 0, kDataReviewDeepScan, false, "是否复用？"},
        // Nothing goes on by itself: the empty page must come into view.
        {"question closed: the page asks to be shown", eRecordFit::Same, 2, kDataReviewStay, false, "是否复用？"},
        {"a record of another disk of the same label is not offered", eRecordFit::Other, 1, kDataReviewDeepScan, false,
         nullptr},
        {"an older record that names no disk says so", eRecordFit::Unnamed, 1, kDataReviewDeepScan, true,
         "没有注明来自哪个磁盘"},
    };
    ASSERT_TRUE(QDir().mkpath(GetScanRecordPath()));
    // The process id in the drive name keeps this record's name, and so the question, tied to this
    // run.
    const QString drive = QString("U%1:").arg(QCoreApplication::applicationPid());
    // The record's name starts with the drive's record key, which is what links the empty file to
    // the drive passed to Initialize.
    const QString name = ScanRecordKey(drive) + "-2026-03-01 at-10-20-30-c.tvr";
    QFile record(GetScanRecordPath() + name);
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.close();
    // Last read an hour ago: within the two days a record is offered for.
    const QByteArray path = QFile::encodeName(record.fileName());
    // The access time is set to an hour ago, and UTIME_OMIT leaves the modification time
    // unchanged.
    const timespec times[2] = {{static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - 3600), 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagEmptyTrees trees;
        auto* page = new CDataReviewWidget(nullptr);
        QSignalSpy codes(page, &CDataReviewWidget::signalDataReviewReturn);
        QStringList texts;
        QStringList buttons;
        // A handler is installed only where a question is expected. Where none is, texts stays
        // empty, which the emptiness check further down relies on.
        if (c.asked) {
            OnModalDialog([&](QDialog* box) {
                for (QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
                buttons = ButtonsInOrder(box);
                box->done(c.dialogResult);
            });
        }
        // The fit function gives c.fit only for this case's record and Other for every other path,
        // so records left in the folder by other runs are never offered.
        page->SetRecordFit(
            [&](const QString& path) { return path == GetScanRecordPath() + name ? c.fit : eRecordFit::Other; });
        page->Initialize(kScanQuick, 0, 0, &trees.path, &trees.fileType, &trees.deleted, kSceneHome, false, 0, drive);
        ASSERT_TRUE(MomentPassed(page));
        if (c.asked) {
            EXPECT_TRUE(texts.join("|").contains(Utf8(c.asked))) << texts.join("|").toStdString();
            EXPECT_EQ(buttons, kReuseButtonOrder);
        }
        EXPECT_EQ(texts.isEmpty(), c.asked == nullptr);
        // Exactly one code arrives in every case, including kDataReviewStay when the question is
        // closed.
        ASSERT_EQ(codes.count(), 1);
        EXPECT_EQ(codes.first().at(0).toInt(), c.code);
        bool reuse = false;
        QString recordPath;
        page->GetLoadDataResult(reuse, recordPath);
        EXPECT_EQ(reuse, c.reuse);
        // The record's path is handed back only when the user chose to reuse it; otherwise it is
        // empty.
        EXPECT_EQ(recordPath, c.reuse ? GetScanRecordPath() + name : QString());
        page->Uninitialize();
        delete page;
    }
    QFile::remove(GetScanRecordPath() + name);
}

TEST(DataReviewEmptyTest, TheBackQuestionLeavesOrOpensTheRecordFolderAsTheUser)
{
    struct Case {
        const char* why;
        int scene;
        bool saved;  // a record of the results was saved
        int dialogResult;
        int code;  // -1: none
        bool opened;
    } const kCases[] = {
        {"home scene", kSceneHome, true, 1, kDataReviewHome, false},
        {"wizard scene", kSceneWizard, true, 1, kDataReviewWizard, false},
        {"open the storage location", kSceneHome, true, 0, -1, true},
        {"closed", kSceneHome, true, 2, -1, false},
        {"no record saved: no storage location to open", kSceneHome, false, 0, -1, false},
    };
    ASSERT_TRUE(QDir().mkpath(GetScanRecordPath()));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The recording opener stands in for the program that opens folders, and SetInvokingUser
        // gives the case an invoking user. The environment it needs is cleared after the question,
        // before any assertion can end the case.
        CRecordingOpener opener;
        opener.SetInvokingUser();
        // The page's opening of the folder goes through this script, which records how it was
        // called.
        setenv("TOLVAREC_URL_OPENER", opener.Script().c_str(), 1);
        tagEmptyTrees trees;
        CDataReviewWidget page(nullptr);
        page.setAttribute(Qt::WA_DeleteOnClose, false);
        // A lost-partition scan: no automatic step and no reminder.
        page.SetSavedRecord(c.saved);
        page.Initialize(kScanLostPartition, 0, 0, &trees.path, &trees.fileType, &trees.deleted, c.scene, false, 0,
                        "V:");
        // The spy is made after Initialize, so only codes sent because of the back question are
        // counted.
        QSignalSpy codes(&page, &CDataReviewWidget::signalDataReviewReturn);
        bool offered = false;
        OnModalDialog([&](QDialog* box) {
            for (QPushButton* button : box->findChildren<QPushButton*>())
                offered = offered || (button->isVisible() && button->text() == QStringLiteral("打开存放位置"));
            box->done(c.dialogResult);
        });
        // The question runs modally inside this call, and OnModalDialog answers it, so its outcome
        // is settled when the call returns.
        page.slotReturnHomePage(false);
        EXPECT_EQ(offered, c.saved);
        unsetenv("TOLVAREC_URL_OPENER");
        unsetenv("SUDO_UID");
        // A code of -1 in the table means that no signal may be sent.
        ASSERT_EQ(codes.count(), c.code < 0 ? 0 : 1);
        if (c.code >= 0) {
            EXPECT_EQ(codes.first().at(0).toInt(), c.code);
        }
        const std::vector<std::string> lines = opener.Lines(c.opened ? 1 : 0);
        if (!c.opened) {
            EXPECT_TRUE(lines.empty());
            page.Uninitialize();
            continue;
        }
        // The opener writes three lines. The first must be the invoking user's uid and the third
        // the folder's file URL; the second is not checked.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], std::to_string(opener.ExpectedUid()));
        EXPECT_EQ(lines[2], QUrl::fromLocalFile(GetScanRecordPath()).toEncoded().toStdString());
        page.Uninitialize();
    }
}

// Whether a record was saved or not, 继续返回 stands in the same place (the
// rightmost), so the click that leaves never opens the folder instead.
TEST(DataReviewEmptyTest, TheBackQuestionKeepsContinueInOnePlace)
{
    // The map is keyed by whether a record was saved, so each road stores its own distance.
    std::map<bool, int> fromRight;  // saved -> the button's distance from the box's right edge
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "a record saved" : "no record saved");
        tagEmptyTrees trees;
        CDataReviewWidget page(nullptr);
        page.setAttribute(Qt::WA_DeleteOnClose, false);
        page.SetSavedRecord(saved);
        page.Initialize(kScanLostPartition, 0, 0, &trees.path, &trees.fileType, &trees.deleted, kSceneHome, false, 0,
                        "V:");
        OnModalDialog([&](QDialog* box) {
            for (QPushButton* button : box->findChildren<QPushButton*>())
                if (button->isVisible() && button->text() == QStringLiteral("继续返回"))
                    fromRight[saved] = box->width() - button->mapTo(box, QPoint(button->width(), 0)).x();
            GrabScreenshot(box, saved ? "data-review-back-saved" : "data-review-back-unsaved");
            // Closing the question neither leaves the page nor opens the folder, so both roads end
            // in the same way.
            box->done(CMessageDialog::ResultClosed);
        });
        page.slotReturnHomePage(false);
        page.Uninitialize();
    }
    ASSERT_EQ(fromRight.size(), 2u) << "继续返回 shown on both roads";
    EXPECT_EQ(fromRight[true], fromRight[false]);
}

TEST(DataReviewEmptyTest, TheDisconnectedDrivePromptAnswersWhileThePageLivesAndCancelsAfter)
{
    auto* page = new CDataReviewWidget(nullptr);
    // The value 99 marks that no answer has come yet.
    std::atomic<unsigned> answer{99};
    OnModalDialog([](QDialog* prompt) { prompt->done(1); });
    // The callback is called from a thread of its own. Its prompt is answered while the main
    // thread processes events inside qWaitFor.
    std::thread engine([&answer] { answer = CDataReviewWidget::DriveOfflineCallBack(); });
    EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer != 99; }, kMomentWithinMs));
    engine.join();
    // Closing the prompt with done(1) means Retry.
    EXPECT_EQ(answer.load(), CDeviceOfflineManager::AnswerRetry);
    page->Uninitialize();
    delete page;
    // Once the page is gone, the callback must answer Cancel within 100 ms, which leaves no time
    // for a prompt.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CDataReviewWidget::DriveOfflineCallBack(), CDeviceOfflineManager::AnswerCancel);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

// The disk and its scan come from CSearchDiskTest through the static s_scan. Without a scan, no
// page is made, and TearDown then does nothing.
class DataReviewTest : public CSearchDiskTest {
protected:
    void SetUp() override
    {
        CSearchDiskTest::SetUp();
        if (!s_scan) return;
        m_page = new CDataReviewWidget(nullptr);
        m_page->resize(1100, 700);
        // The page runs a quick scan over the shared scan's trees. That scan holds files, so the
        // page opens the browser rather than moving on.
        m_page->Initialize(kScanQuick, 0, 0, s_scan->GetPathTree(), s_scan->GetFileTypeTree(), s_scan->GetDeleteTree(),
                           kSceneHome, false, 0, "R:");
        m_edit = m_page->findChild<CSearchLineEdit*>("dataReviewSearchEdit");
        m_search = m_page->findChild<CSearchWidget*>();
        m_browser = m_page->findChild<CViewWidget*>();
    }
    void TearDown() override
    {
        if (!m_page) return;
        m_page->Uninitialize();
        delete m_page;
        // The popup and the dialogs go with deleteLater().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Types text into the box and searches; true when the search ended.
    bool SearchFor(const char* text)
    {
        // The spy exists before the search starts, so a finish signal sent during
        // slotSearchActionClick itself is not missed.
        QSignalSpy finished(m_search, &CSearchWidget::signalSearchFinish);
        m_edit->setText(Utf8(text));
        m_page->slotSearchActionClick(false);
        return finished.wait(30000);
    }
    QListModelCommon* SearchList()
    {
        // GetData fills in the tree type and the list, and the list stays null if the search has
        // none.
        int treeType = 0;
        QListModelCommon* list = nullptr;
        m_search->GetData(treeType, list);
        return list;
    }
    int RowOf(const char* name)
    {
        QListModelCommon* list = SearchList();
        // A null list gives no rows, so RowOf then answers -1.
        for (int row = 0; list && row < list->rowCount(); ++row)
            if (list->index(row, 0).data(QListModelCommon::kRoleName).toString() == name) return row;
        return -1;
    }
    CSearchSettingWidget* OpenPopup()
    {
        // The popup is found as a child of the page, so this returns null when the click opened
        // none.
        m_page->slotSearchLineEditClick();
        return m_page->findChild<CSearchSettingWidget*>();
    }
    // The next modal dialog is the recovery dialog: it recovers into a new
    // folder of destination and tells the dated folder.
    static void RecoverThroughDialog(const CTestFolder& destination, QString& folder)
    {
        // The handler must be installed before the action that opens the recovery dialog. The
        // dialog is waited for for up to 20 s.
        OnModalDialog(
            [&](QDialog* shown) {
                auto* dialog = qobject_cast<CExportFileDialog*>(shown);
                ASSERT_NE(dialog, nullptr);
                // The destination is a subfolder, out, that does not exist yet below the test
                // folder.
                QTest::keyClicks(dialog->findChild<QLineEdit*>("exportPathEdit"),
                                 QString::fromStdString(destination.Path() + "/out"));
                QTest::mouseClick(dialog->findChild<QPushButton*>("exportConfirmButton"), Qt::LeftButton);
                CExportTaskWidget* progress = dialog->GetTaskPage();
                ASSERT_NE(progress, nullptr);
                QPushButton* open = progress->findChild<QPushButton*>("exportOpenButton");
                // The open button comes into view only when the recovery has finished, so this
                // waits up to 60 s for the work to end.
                ASSERT_TRUE(QTest::qWaitFor([open] { return !open->isHidden(); }, 60000));
                // GetFolder gives the dated folder the files went into, which is below out.
                folder = progress->GetFolder();
                dialog->slotCloseBtnClicked(false);
            },
            20000);
    }

    CDataReviewWidget* m_page = nullptr;
    CSearchLineEdit* m_edit = nullptr;
    CSearchWidget* m_search = nullptr;
    CViewWidget* m_browser = nullptr;
};

TEST_F(DataReviewTest, AScanWithFilesOpensTheBrowserWithoutMovingOn)
{
    QSignalSpy codes(m_page, &CDataReviewWidget::signalDataReviewReturn);
    // With files found, the page's moment passes without a code, and the browser stays in front.
    ASSERT_TRUE(MomentPassed(m_page));
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_FALSE(m_browser->isHidden());
    EXPECT_TRUE(m_search->isHidden());
}

TEST_F(DataReviewTest, TheWholeDiskButtonOfARemovableDeepScanLeavesForTheWholeDisk)
{
    // This page lives on the stack next to the fixture's, with the media flag 1 that a removable
    // deep scan passes.
    CDataReviewWidget page(nullptr);
    page.setAttribute(Qt::WA_DeleteOnClose, false);
    page.Initialize(kScanDeep, 0, 0, s_scan->GetPathTree(), s_scan->GetFileTypeTree(), s_scan->GetDeleteTree(),
                    kSceneHome, false, 1, "W:");
    QPushButton* disk = ButtonWithText(&page, "物理磁盘");
    ASSERT_NE(disk, nullptr);
    EXPECT_TRUE(disk->isVisibleTo(&page));
    QSignalSpy codes(&page, &CDataReviewWidget::signalDataReviewReturn);
    // A click on the whole-disk button sends kDataReviewDiskScan at once.
    disk->click();
    ASSERT_EQ(codes.count(), 1);
    EXPECT_EQ(codes.first().at(0).toInt(), kDataReviewDiskScan);
    page.Uninitialize();
}

TEST_F(DataReviewTest, ASearchShowsItsResultsAndItsCancelBringsTheBrowserBack)
{
    QSignalSpy finished(m_search, &CSearchWidget::signalSearchFinish);
    m_edit->setText("report");
    m_page->slotSearchActionClick(false);
    EXPECT_FALSE(m_search->isHidden());
    EXPECT_TRUE(m_browser->isHidden());
    // While it runs the box opens no popup, and the placeholder the press cleared comes back.
    if (finished.isEmpty()) {
        EXPECT_EQ(OpenPopup(), nullptr);
        EXPECT_EQ(m_edit->placeholderText(), Utf8("请输入搜索内容"));
    }
    // The search may already have finished, in which case there is nothing to wait for.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    // The text "report" finds two files: report.txt and Docs/Annual Report.docx.
    EXPECT_EQ(SearchList()->rowCount(), 2);
    EXPECT_FALSE(m_search->isHidden());

    QSignalSpy codes(m_page, &CDataReviewWidget::signalDataReviewReturn);
    // During a search, the back button cancels it and stays on the page, so no code is sent.
    m_page->slotReturnHomePage(false);  // the back button cancels the search and stays
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_TRUE(m_search->isHidden());
    EXPECT_FALSE(m_browser->isHidden());
    EXPECT_TRUE(m_edit->text().isEmpty());
    EXPECT_EQ(m_edit->placeholderText(), Utf8("请输入文件名"));
}

TEST_F(DataReviewTest, AFilterSearchShowsItsResultsWithTheBoxLocked)
{
    FINDFILES_ATTRIBOTE_PARA pictures;
    // The bit chosen here selects a filter that, on this disk, matches a.jpg alone.
    pictures.flags = 1u << (kFilterTypeFirstBit + 4);
    QSignalSpy finished(m_search, &CSearchWidget::signalSearchFinish);
    // Without the start flag, the call must start nothing and leave the search page hidden.
    m_page->slotStartFilterSearch(pictures, false);
    EXPECT_TRUE(m_search->isHidden()) << "without the start flag nothing starts";
    m_page->slotStartFilterSearch(pictures, true);
    // The box is locked while the filter search runs, but the back and filter buttons stay usable.
    EXPECT_FALSE(m_edit->isEnabled());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(SearchList()->rowCount(), 1);
    EXPECT_EQ(RowOf("a.jpg"), 0);
    // The back and filter buttons.
    for (CIconTextButton* button : m_page->findChildren<CIconTextButton*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(button->isEnabled());
    // Cancelling unlocks the box and brings the browser back.
    m_page->slotSearchActionCancel(false);
    EXPECT_TRUE(m_edit->isEnabled());
    EXPECT_FALSE(m_browser->isHidden());
}

TEST_F(DataReviewTest, ABlankBoxStartsNothingAndClosesThePopup)
{
    QPointer<CSearchSettingWidget> popup = OpenPopup();
    ASSERT_FALSE(popup.isNull());
    // Text made only of spaces counts as a blank box.
    m_edit->setText("   ");
    m_page->slotSearchActionClick(false);
    EXPECT_TRUE(m_search->isHidden());
    EXPECT_FALSE(m_browser->isHidden());
    // The popup goes through deleteLater, so the test waits for the QPointer to become null
    // instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kMomentWithinMs));
}

TEST_F(DataReviewTest, PopupClosedByItsButtonOrLeftThroughAHistoryChipGoesSafely)
{
    {
        // A history entry for the chip, written as the popup writes it.
        CSearchSettingWidget seed(nullptr);
        // With DeleteOnClose off, the stack object is not deleted twice. It goes at the end of the
        // block once it has written the history.
        seed.setAttribute(Qt::WA_DeleteOnClose, false);
        seed.AddSearchHistory("report");
    }
    QPointer<CSearchSettingWidget> popup = OpenPopup();
    ASSERT_FALSE(popup.isNull());
    // The drawn close button must make the popup go, not just hide it.
    QTest::mouseClick(popup->TitleBar()->CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kMomentWithinMs));

    popup = OpenPopup();
    ASSERT_FALSE(popup.isNull());
    QHBoxLayout* row = popup->Panel(kSearchKindName)->HistoryRow(0);
    QPushButton* chip = nullptr;
    // The chip is the first push button among the items of the first history row.
    for (int i = 0; i < row->count() && !chip; ++i) chip = qobject_cast<QPushButton*>(row->itemAt(i)->widget());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "report");
    QSignalSpy finished(m_search, &CSearchWidget::signalSearchFinish);
    // The click starts the search and also closes the popup from inside its own signal handler.
    // The popup must still go without trouble, and the search must finish.
    QTest::mouseClick(chip, Qt::LeftButton);  // searches, and closes the popup from inside its own signal
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kMomentWithinMs));
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_EQ(SearchList()->rowCount(), 2);
}

// The desktop's close of the popup (its title bar, Alt+F4: a close event from
// the window system) answers as its drawn × does: the popup goes, and the
// text typed into the box is kept in 历史搜索.
TEST_F(DataReviewTest, ThePopupsDesktopCloseKeepsTheTypedTextAsItsDrawnCloseDoes)
{
    // Left by an earlier run, the history could hold the texts already.
    QFile::remove(CSearchSettingWidget::DefaultHistoryPath());
    struct tagWay {
        const char* why;
        const char* typed;
        // Each way closes the popup differently, and the same checks follow for both.
        std::function<void(CSearchSettingWidget*)> close;
    };
    const tagWay kWays[] = {
        {"the drawn ×", "holiday",
         [](CSearchSettingWidget* popup) { QTest::mouseClick(popup->TitleBar()->CloseButton(), Qt::LeftButton); }},
        {"the desktop's close", "invoice", [](CSearchSettingWidget* popup) { CloseFromWindowSystem(popup); }},
    };
    for (const tagWay& way : kWays) {
        SCOPED_TRACE(way.why);
        QPointer<CSearchSettingWidget> popup = OpenPopup();
        ASSERT_FALSE(popup.isNull());
        // The text is typed into the box while the popup is open, as a user would type it.
        QTest::keyClicks(m_edit, QString::fromUtf8(way.typed));
        way.close(popup);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kMomentWithinMs)) << "the popup goes";
        // The box is cleared, so after reopening only the popup's history can hold the typed text.
        m_edit->clear();
        popup = OpenPopup();
        ASSERT_FALSE(popup.isNull());
        EXPECT_TRUE(popup->History(kSearchKindName).contains(QString::fromUtf8(way.typed)))
            << popup->History(kSearchKindName).join(", ").toStdString();
        // The popup is closed at the end of each way, so the next way opens a fresh one.
        popup->slotCloseBtnClicked(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kMomentWithinMs));
    }
}

TEST_F(DataReviewTest, RecoverInThePreviewRecoversThatFileByteForByte)
{
    ASSERT_TRUE(SearchFor("report"));
    const int row = RowOf("report.txt");
    ASSERT_GE(row, 0);
    CTestFolder destination;
    QString folder;
    // The preview's handler installs the recovery dialog's handler and then ends the preview with
    // done(1). The recovery dialog follows, and that handler answers it.
    OnModalDialog([&](QDialog* preview) {
        // The recovery dialog follows once the preview has ended with Recover.
        RecoverThroughDialog(destination, folder);
        preview->done(1);
    });
    // The double-click opens the preview modally, so by the time it returns, both dialogs have run
    // and folder is filled in.
    m_search->slotRowDoubleClicked(SearchList()->index(row, 0));
    ASSERT_FALSE(folder.isEmpty());
    const auto leaves = LeavesBelow(folder);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves.begin()->first, "report.txt");
    EXPECT_EQ(leaves.begin()->second, ContentOf("report.txt"));
}

TEST_F(DataReviewTest, TheCheckedSearchResultsAreRecoveredByteForByte)
{
    ASSERT_TRUE(SearchFor("report"));
    QPushButton* recover = ButtonWithText(m_page, "恢复");
    // A search alone checks nothing, so Recover stays disabled until the results are checked.
    EXPECT_FALSE(recover->isEnabled());
    m_search->slotSearchItemAllCheckStatus(true);
    EXPECT_TRUE(recover->isEnabled());
    CTestFolder destination;
    QString folder;
    // Only the handler is installed here; the dialog opens on the export click below.
    RecoverThroughDialog(destination, folder);
    m_page->slotExportBtnClicked(false);
    ASSERT_FALSE(folder.isEmpty());
    const auto leaves = LeavesBelow(folder);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves.at("report.txt"), ContentOf("report.txt"));
    // LeavesBelow keys by bare file name, so the recovered file's folder below the dated folder is
    // not compared, only its name and its bytes.
    EXPECT_EQ(leaves.at("Annual Report.docx"), ContentOf("Docs/Annual Report.docx"));
}

}  // namespace
