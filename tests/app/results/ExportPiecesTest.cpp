// The recovery dialog's pieces that need no disk: the dated folder's name,
// the destination page's folder chooser, the results table, the delegate's
// plain-text names, and the progress page's first state and its bar.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "CExportFileDelegate.h"
#include "CExportPathSelectWidget.h"
#include "CExportResultModel.h"
#include "CExportTaskWidget.h"
#include "EngineProgress.h"
#include "ExportFolder.h"
#include "ExportTally.h"
#include "ExportTexts.h"
#include "FolderChooserProbe.h"
#include "ModalDialog.h"
#include "ScopedEnv.h"
#include "TestFolder.h"
#include "VelmoraDateTime.h"

namespace {

// Each row pairs a destination and a time with the folder expected. The folder is the destination,
// one slash, the date and time, then a closing slash. For example, "/mnt/usb/" at 2024-01-02
// 03:04:05 gives "/mnt/usb/2024-01-02 03.04.05/", so a destination's own trailing slash is not
// kept as a second one.
TEST(ExportFolderTest, DatedFolderNames)
{
    // why names the row in a failure's output, so a broken case can be told apart from the others
    // in the same loop.
    struct Row {
        const char* why;
        const char* destination;
        // The fields run year, month, day, hour, minute, second: {2023, 4, 5, 6, 7, 8} reads as
        // "2023-04-05 06.07.08", so every field under ten gets a leading zero.
        VelmoraBased::VelmoraDateTime at;
        const char* folder;
    };
    const Row rows[] = {
        {"blank between date and time",
         "/Volumes/Backup",
         {2023, 4, 5, 6, 7, 8},
         "/Volumes/Backup/2023-04-05 06.07.08/"},
        {"last second of a year", "/mnt/usb", {2023, 12, 31, 23, 59, 59}, "/mnt/usb/2023-12-31 23.59.59/"},
        {"a trailing slash is not doubled", "/mnt/usb/", {2024, 1, 2, 3, 4, 5}, "/mnt/usb/2024-01-02 03.04.05/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(DatedFolderText(row.destination, row.at), row.folder);
    }
}

// Browsing starts in the folder typed, else in the home of the user the
// program works for, never in the program's folder; read-only as root.
TEST(ExportPathSelectWidgetTest, TheChooserStartsInTheTypedFolderOrTheHome)
{
    // Two separate temporary folders, so a start in the typed one cannot pass for a start in the
    // home.
    CTestFolder home;
    CTestFolder typed;
    CScopedEnv env;
    // The empty-field case expects home.Path(), so the environment set up here must make this
    // folder the home the page falls back to.
    WorkForOurselves(env, home.Path());
    struct Row {
        const char* why;
        std::string typed;
        std::string start;
    };
    const Row rows[] = {
        {"nothing typed", "", home.Path()},
        {"a folder typed", typed.Path(), typed.Path()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CExportPathSelectWidget page(nullptr);
        // The field is filled before the click, so the chooser sees this text when it opens.
        page.findChild<QLineEdit*>("exportPathEdit")->setText(QString::fromStdString(row.typed));
        tagChooserSeen seen;
        // The next chooser is recorded into seen and cancelled, and the checks below read what it
        // was given from there.
        CancelNextChooser(seen);
        QTest::mouseClick(page.findChild<QPushButton*>("exportBrowseButton"), Qt::LeftButton);
        // An assertion, not an expectation: if no chooser was shown, folder and readOnly hold
        // nothing worth comparing.
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.folder.toStdString(), row.start);
        // Read-only is expected exactly when the effective user id is 0.
        EXPECT_EQ(seen.readOnly, geteuid() == 0);
    }
}

TEST(ExportResultModelTest, RowsIconsAndReasons)
{
    CExportResultModel model;
    // An empty model has no rows but already has both columns: the name and the mark.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 2);
    // The model's list takes items made with new. UpdateExportView is called before any row is
    // counted or read.
    model.GetExportFileItemList().append(new CExportFileItem("a.bin", eExportMark::Recovered));
    model.GetExportFileItemList().append(new CExportFileItem("b.bin", eExportMark::NotKept, "why"));
    model.GetExportFileItemList().append(new CExportFileItem("c.jpg", eExportMark::KeptWithNote, "damaged"));
    model.UpdateExportView();
    ASSERT_EQ(model.rowCount(), 3);
    // Only column 0 shows the name as text; column 1 has no display value, and column 0 has no
    // icon.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QString("a.bin"));
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isValid());
    const QImage ok = model.data(model.index(0, 1), Qt::DecorationRole).value<QPixmap>().toImage();
    const QImage failed = model.data(model.index(1, 1), Qt::DecorationRole).value<QPixmap>().toImage();
    const QImage kept = model.data(model.index(2, 1), Qt::DecorationRole).value<QPixmap>().toImage();
    ASSERT_FALSE(ok.isNull());
    ASSERT_FALSE(failed.isNull());
    ASSERT_FALSE(kept.isNull()) << "a file kept with a note has no mark";
    // Each mark is sampled at pixel (3, 8), and its channels are compared rather than its exact
    // colours: green over red for success, red over green for failure.
    EXPECT_GT(qGreen(ok.pixel(3, 8)), qRed(ok.pixel(3, 8))) << "green success";
    EXPECT_GT(qRed(failed.pixel(3, 8)), qGreen(failed.pixel(3, 8))) << "red failure";
    // Amber, neither the success's green nor the failure's red.
    EXPECT_GT(qRed(kept.pixel(3, 8)), qBlue(kept.pixel(3, 8))) << "the kept file's mark";
    // The kept file's green must exceed half of the failure's red, so a red cross fails this even
    // though its red is above its blue.
    EXPECT_GT(qGreen(kept.pixel(3, 8)), qRed(failed.pixel(3, 8)) / 2) << "the kept file's mark is a failure's";
    EXPECT_NE(kept, failed) << "a kept file carries the cross of a file not kept";
    // The tooltip is the reason given to the item. The recovered item was given none, so it has no
    // tooltip.
    EXPECT_EQ(model.data(model.index(2, 1), Qt::ToolTipRole).toString(), QString("damaged"));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 1), Qt::ToolTipRole).toString(), QString("why"));
    // Rows can be selected but not edited.
    EXPECT_EQ(model.flags(model.index(1, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Horizontal section 0 answers with an empty but valid string. A section past the two columns,
    // or any vertical section, answers nothing.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
}

// A name holding markup is drawn as its characters: the same pixels as the
// same text drawn plainly, not as bold text.
TEST(ExportResultModelTest, NamesArePaintedAsPlainText)
{
    CExportResultModel model;
    model.GetExportFileItemList().append(new CExportFileItem("<b>x</b>", eExportMark::Recovered));
    model.UpdateExportView();
    CExportFileDelegate delegate;
    // Both images are filled white and are the same size and format, so any difference comes from
    // the drawing alone.
    QImage image(400, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        // QRect's bottom() is top + height - 1, so this rect runs to y = 29. That is the 29 the
        // expected drawing counts from.
        option.rect = QRect(0, 0, 315, 30);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    QImage expected(400, 30, QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        // The drawing is rebuilt by hand with the same hints, font, pixel size and grey pen. The
        // text rect runs from (14, 29 - 21) = (14, 8) to (315 + 13, 29 - 2) = (328, 27).
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(QColor(102, 102, 102));
        painter.drawText(QRect(QPoint(14, 29 - 21), QPoint(315 + 13, 29 - 2)), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("<b>x</b>"));
    }
    // Exact equality: text read as markup would show a bold "x" without the tags, and that changes
    // the pixels.
    EXPECT_EQ(image, expected);
}

// No file is named before one is known: never "正在恢复：0".
TEST(ExportTaskWidgetTest, StartsAtZeroWithTheOpenButtonHidden)
{
    CExportTaskWidget page(nullptr);
    // The status starts from the shared template with 0 filled in.
    EXPECT_EQ(page.findChild<QLabel*>("exportStatusLabel")->text(), g_qsExportStatusText.arg(0));
    QLabel* name = page.findChild<QLabel*>("exportFileNameLabel");
    EXPECT_EQ(name->text(), QString());
    // Plain text, so a file name with markup shows its characters.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_TRUE(page.findChild<QPushButton*>("exportOpenButton")->isHidden());
}

// The bar and its status take the recovery's share of its total, which may
// be any 64-bit figure: done * 100 would wrap for a huge total.
TEST(ExportTaskWidgetTest, TheBarShowsTheShareDoneOfAnyTotal)
{
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // The expected percents are truncated, not rounded. kMax / 2 of kMax is just under one half,
    // so it reads 49, and kMax - 1 of kMax reads 99, never 100, before the last unit. Multiplying
    // done by 100 in 64 bits would wrap for either case.
    struct tagCase {
        const char* why;
        uint64_t done;
        uint64_t total;
        int percent;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a quarter",                     1,          4,          25},
        {"all done",                      4,          4,          100},
        {"half of 2^60",                  1ull << 59, 1ull << 60, 50},
        {"half of a huge total",          kMax / 2,   kMax,       49},
        {"one unit left of a huge total", kMax - 1,   kMax,       99},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CExportTaskWidget page(nullptr);
        EngineProgress progress;
        // left is set as total - done so that the progress record stays consistent.
        progress.running = true;
        progress.done = c.done;
        progress.total = c.total;
        progress.left = c.total - c.done;
        // The slot is called directly on the test thread, so the widgets have changed by the time
        // it returns.
        page.slotExportTaskProgress(progress);
        // The bar and the status text must show the same percent.
        EXPECT_EQ(page.findChild<QProgressBar*>("exportProgressBar")->value(), c.percent);
        EXPECT_EQ(page.findChild<QLabel*>("exportStatusLabel")->text().toStdString(),
                  g_qsExportStatusText.arg(c.percent).toStdString());
    }
}

// The callback runs on an engine thread: answered by the page's prompt while
// the page lives, with cancel by its destructor when it is waiting then, and
// with cancel at once when no page is left.
TEST(ExportTaskWidgetTest, TheDisconnectedDriveCallbackNeverOutlivesThePage)
{
    // 99 is not an answer either phase expects, so an answer that was never written shows up.
    std::atomic<unsigned> answer{99};
    std::atomic<bool> answered{false};
    // Each thread plays the engine thread calling the static callback. The lambdas capture by
    // reference, so every thread must be joined before answer and answered go out of scope.
    auto ask = [&] {
        return std::thread([&] {
            answer = CExportTaskWidget::DriveOfflineCallBack();
            answered = true;
        });
    };
    {
        CExportTaskWidget page(nullptr);
        // The next modal dialog is closed with result 1, and the callback is expected to turn that
        // into 2.
        OnModalDialog([](QDialog* dialog) { dialog->done(1); });
        std::thread engine = ask();
        // Events run for up to 500 × 10 ms = 5 s, so the interface thread can show the prompt.
        // Without them the callback would keep waiting.
        for (int i = 0; i < 500 && !answered; ++i) QTest::qWait(10);
        engine.join();
        EXPECT_EQ(answer, 2u) << "retry";
    }
    // answered is cleared so that the second phase's check below is not satisfied by the first
    // phase.
    answered = false;
    std::thread waiting;
    {
        CExportTaskWidget page(nullptr);
        waiting = ask();
        // The interface thread runs no events: the callback waits as it would
        // while the page waits for the recovery task.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // After 200 ms with no events run, the callback must still be waiting.
        EXPECT_FALSE(answered);
    }
    // The join completes only after the page's destructor has answered the waiting call, with 0.
    waiting.join();
    EXPECT_EQ(answer, 0u);
    // Running events for 50 ms lets any queued prompt request execute; none may open a modal
    // dialog.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "an answered request must not open the prompt";
    // With no page left, the callback must answer 0 in under 100 ms instead of waiting.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CExportTaskWidget::DriveOfflineCallBack(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

}  // namespace

// The final status says how the recovery ended and why, and a recovery that
// did not run to its end, or left nothing in place, never reads as completed.
TEST(ExportTallyTest, TheFinalStatusSaysWhyARecoveryDidNotComplete)
{
    struct tagCase {
        const char* why;
        std::vector<eOutcome> rows;
        // In these cases the second field is set in every stopped case, the third is clear where
        // the folder went, and the fourth is the count the stop text splits. For example, 5 with
        // one success reads "1 recovered, 4 not".
        tagExportEnd end;
        const char* status;
        unsigned lostAfter = 0;      // recovered rows whose files were gone at the end
        unsigned keptLostAfter = 0;  // rows kept with a note whose files were gone at the end
    };
    // One success and one failure, used by the "some failed" case.
    const std::vector<eOutcome> oneOfEach = {eOutcome::Success, eOutcome::Failed};
    // The cases fix which reason wins. A full destination or a lost source outranks a damaged kept
    // file, and a stop counts a damaged kept file as recovered: 3 with one Damaged reads "1
    // recovered, 2 not".
    const tagCase kCases[] = {
        {"all recovered", {eOutcome::Success, eOutcome::Success}, {true, false, true, 2}, "数据恢复已完成"},
        {"stopped by the user",
         {eOutcome::Success},
         {false, true, true, 5},
         "数据恢复已停止：已恢复1个文件，4个文件未恢复"},
        {"the folder removed meanwhile",
         {eOutcome::Success, eOutcome::DestinationLost},
         {false, false, false, 2},
         "数据恢复未完成：目标文件夹在恢复过程中被删除"},
        {"the folder removed after the last file",
         {eOutcome::Success},
         {true, false, false, 1},
         "数据恢复未完成：目标文件夹在恢复过程中被删除"},
        {"every file lost with the folder",
         {eOutcome::DestinationLost},
         {false, false, false, 1},
         "数据恢复失败：目标文件夹在恢复过程中被删除"},
        {"the scanned drive, found late",
         {eOutcome::OnScannedDrive, eOutcome::OnScannedDrive},
         {false, false, false, 2},
         "数据恢复失败：保存位置位于正在恢复的磁盘上，没有写入任何文件"},
        {"the source changed since the scan",
         {eOutcome::Success, eOutcome::SourceChanged},
         {false, false, true, 2},
         "数据恢复未完成：扫描后源磁盘已被改动，部分文件已不是扫描时的数据"},
        {"every file changed or failed since the scan",
         {eOutcome::SourceChanged, eOutcome::Failed},
         {false, false, true, 2},
         "数据恢复失败：扫描后源磁盘已被改动"},
        {"the source disk went during the recovery",
         {eOutcome::Success, eOutcome::SourceLost, eOutcome::SourceChanged},
         {false, false, true, 3},
         "数据恢复未完成：源磁盘已断开连接"},
        {"the source disk went before the first file",
         {eOutcome::SourceLost, eOutcome::SourceLost},
         {false, false, true, 2},
         "数据恢复失败：源磁盘已断开连接"},
        {"the source disk stopped answering during the recovery",
         {eOutcome::Success, eOutcome::SourceSilent, eOutcome::Failed},
         {false, false, true, 3},
         "数据恢复未完成：源磁盘已停止响应"},
        {"a full destination",
         {eOutcome::Success, eOutcome::DestinationFull},
         {false, false, true, 2},
         "数据恢复未完成：目标磁盘已满"},
        {"nothing recovered", {eOutcome::Unreadable}, {false, false, true, 1}, "数据恢复失败，没有文件被完整恢复"},
        {"every file's data zeroed",
         {eOutcome::DataZeroed, eOutcome::DataZeroed},
         {false, false, true, 2},
         "数据恢复失败，没有文件被完整恢复"},
        {"one file's data zeroed",
         {eOutcome::Success, eOutcome::DataZeroed},
         {false, false, true, 2},
         "数据恢复已完成，导出过程可能存在异常"},
        {"some failed", oneOfEach, {false, false, true, 2}, "数据恢复已完成，导出过程可能存在异常"},
        {"one file kept damaged",
         {eOutcome::Damaged},
         {false, false, true, 1},
         "数据恢复已完成，1个文件已保存但已损坏或不完整"},
        {"one file kept with its head zeroed",
         {eOutcome::HeadZeroed, eOutcome::Success},
         {false, false, true, 2},
         "数据恢复已完成，1个文件已保存但已损坏或不完整"},
        {"one deleted file kept whose clusters are in use again",
         {eOutcome::Success, eOutcome::Overwritten},
         {false, false, true, 2},
         "数据恢复已完成，1个文件已保存但已损坏或不完整"},
        {"kept damaged beside one not kept",
         {eOutcome::Damaged, eOutcome::Unreadable},
         {false, false, true, 2},
         "数据恢复已完成，导出过程可能存在异常"},
        {"kept damaged, then a full destination",
         {eOutcome::Damaged, eOutcome::DestinationFull},
         {false, false, true, 2},
         "数据恢复未完成：目标磁盘已满"},
        {"kept damaged, then the source went",
         {eOutcome::HeadZeroed, eOutcome::SourceLost},
         {false, false, true, 2},
         "数据恢复未完成：源磁盘已断开连接"},
        {"one file stopped before it was kept",
         {eOutcome::Failed},
         {false, true, true, 1},
         "数据恢复已停止：已恢复0个文件，1个文件未恢复"},
        {"one file stopped before it had a row",
         {},
         {false, true, true, 1},
         "数据恢复已停止：已恢复0个文件，1个文件未恢复"},
        {"stopped after a file kept damaged",
         {eOutcome::Damaged},
         {false, true, true, 3},
         "数据恢复已停止：已恢复1个文件，2个文件未恢复"},
        {"a file kept damaged, lost with its folder",
         {eOutcome::Damaged},
         {false, false, false, 1},
         "数据恢复失败：目标文件夹在恢复过程中被删除",
         0,
         1},
        {"files removed from a finished folder",
         {eOutcome::Success, eOutcome::Success, eOutcome::Success},
         {false, false, true, 3},
         "数据恢复未完成：目标文件夹在恢复过程中被删除",
         2},
        {"stopped after files were removed",
         {eOutcome::Success, eOutcome::Success, eOutcome::Success},
         {false, true, true, 5},
         "数据恢复已停止：已恢复1个文件，4个文件未恢复",
         2},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // A fresh tally for each case, so no counts carry over.
        tagExportTally tally;
        // Outcomes are added in order, the way rows would arrive.
        for (eOutcome row : c.rows) tally.Add(row);
        // Lose takes back recovered rows whose files were gone at the end. With three successes
        // and two lost out of 5, a stop reads "1 recovered, 4 not", and an unstopped run reads as
        // the folder removed.
        for (unsigned i = 0; i < c.lostAfter; ++i) tally.Lose(eExportMark::Recovered);
        for (unsigned i = 0; i < c.keptLostAfter; ++i) tally.Lose(eExportMark::KeptWithNote);
        // Compared as std::string, so a failure prints both texts.
        EXPECT_EQ(FinishedText(tally, c.end).toStdString(), c.status);
    }
}
