// Pictures of the recovery dialog: the destination page in each status and
// the progress page with rows, with a few pixel probes so a blank or cut-off
// picture fails.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "CExportResultModel.h"
#include "CExportTaskWidget.h"
#include "Screenshot.h"

namespace {

// Reference colours for the HasColourNear probes below. Each call passes its own last argument
// beside the colour: 30 for the caution colour, 40 for the success and failure colours, and 120
// for text.
const QColor kCaution(245, 154, 35);
const QColor kSuccess(46, 184, 92);
const QColor kFailure(255, 79, 79);
const QColor kText(0, 0, 0);

TEST(ExportScreenshotTest, DestinationPageInEachStatus)
{
    // The name labels both the SCOPED_TRACE and the saved picture. The status goes straight to
    // InnerChangeStatus. caution says whether the caution colour must be found.
    struct Case {
        const char* name;
        int status;
        bool caution;
    };
    // Only the last of the four cases expects no caution colour. Status values are passed as bare
    // numbers, not named constants.
    const Case kCases[] = {{"export-destination-empty", 0, true},
                           {"export-destination-scanned-drive", 2, true},
                           {"export-destination-ntfs", 4, true},
                           {"export-destination-usable", 5, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own dialog and deletes it at the end of the loop, so one case's
        // status is never seen by the next.
        auto* dialog = new CExportFileDialog(nullptr);
        CExportPathSelectWidget* page = dialog->GetPathPage();
        page->InnerChangeStatus(c.status);
        dialog->show();
        // The 50 ms wait lets the shown dialog lay out and paint before it is grabbed.
        QTest::qWait(50);
        const QImage image = GrabScreenshot(dialog, c.name);
        // The probes skip the top 40 rows of the picture. For a picture 300 high, only rows 40 to
        // 299 are searched.
        const QRect content(0, 40, image.width(), image.height() - 40);
        EXPECT_EQ(HasColourNear(image, content, kCaution, 30), c.caution) << "caution icon";
        EXPECT_TRUE(HasColourNear(image, content, kText, 120)) << "no text";
        // A picture narrower than 410 pixels fails, whatever its colours.
        EXPECT_GE(image.width(), 410);
        delete dialog;
    }
}

// A path that takes no file says why, in the dialog's own words: a relative
// one is no full path (and no drive to compare with the scanned one).
TEST(ExportScreenshotTest, DestinationPageNamesARelativePath)
{
    auto* dialog = new CExportFileDialog(nullptr);
    CExportPathSelectWidget* page = dialog->GetPathPage();
    // Only the path text is set; no status is forced. The status and error text checked below are
    // the page's own reaction to that text.
    page->findChild<QLineEdit*>("exportPathEdit")->setText(QStringLiteral("relative/folder"));
    dialog->show();
    QTest::qWait(50);
    const QImage image = GrabScreenshot(dialog, "export-destination-not-full-path");
    EXPECT_EQ(page->GetStatus(), CExportPathSelectWidget::kStatusUnusable);
    EXPECT_EQ(page->findChild<QLabel*>("exportErrorLabel")->text(),
              QString::fromUtf8("目标路径不是完整路径，请重新选择！"));
    EXPECT_TRUE(HasColourNear(image, QRect(0, 40, image.width(), image.height() - 40), kCaution, 30)) << "caution icon";
    delete dialog;
}

TEST(ExportScreenshotTest, ProgressPageWithRows)
{
    CExportTaskWidget page(nullptr);
    // The fixed 400 by 280 size keeps the probe rectangles inside the picture: icons in x 300 to
    // 399, names in x 0 to 299, both in y 60 to 259.
    page.resize(400, 280);
    // Rows are appended straight into the model's item list and show in the table only after
    // UpdateExportView.
    auto* model = static_cast<CExportResultModel*>(page.findChild<QTableView*>("exportResultTable")->model());
    model->GetExportFileItemList().append(new CExportFileItem("IMG_0001.jpg", eExportMark::Recovered));
    model->GetExportFileItemList().append(new CExportFileItem("报告 2023 最终版.docx", eExportMark::Recovered));
    model->GetExportFileItemList().append(new CExportFileItem(
        "a-very-long-name-that-is-elided-in-the-middle-of-the-table-cell.mov", eExportMark::NotKept, "x"));
    model->GetExportFileItemList().append(new CExportFileItem("IMG_0002.jpg", eExportMark::KeptWithNote, "y"));
    model->UpdateExportView();
    // Called before show, so the picture is of the page after this call.
    page.InnerExportFinished(false);
    page.show();
    QTest::qWait(50);
    const QImage image = GrabScreenshot(&page, "export-progress-rows");
    // The three icon probes share one rectangle. Each mark has to appear somewhere in that
    // right-hand strip, not in a given row.
    EXPECT_TRUE(HasColourNear(image, QRect(300, 60, 100, 200), kSuccess, 40)) << "no success icon";
    EXPECT_TRUE(HasColourNear(image, QRect(300, 60, 100, 200), kFailure, 40)) << "no failure icon";
    EXPECT_TRUE(HasColourNear(image, QRect(300, 60, 100, 200), kCaution, 30)) << "no mark of a file kept with a note";
    EXPECT_TRUE(HasColourNear(image, QRect(0, 60, 300, 200), QColor(102, 102, 102), 30)) << "no names";
}

// A destination that is a file: one row says so, and the status does not
// read as completed.
TEST(ExportScreenshotTest, ProgressPageForADestinationThatIsNoFolder)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("plain");
    // Opening for writing creates an empty file named plain. The temporary QFile closes it at the
    // end of the statement. QTemporaryDir removes the folder when the test ends.
    QFile(file).open(QIODevice::WriteOnly);
    CExportTaskWidget page(nullptr);
    page.resize(400, 280);
    // The plain file's path is given as the destination, so the page is set up with something that
    // exists but is no folder.
    page.Initialize(file, 0, nullptr, nullptr, nullptr, nullptr, false, 3, nullptr, QString());
    page.show();
    QTest::qWait(50);
    const QImage image = GrabScreenshot(&page, "export-progress-not-a-folder");
    EXPECT_TRUE(HasColourNear(image, QRect(300, 60, 100, 200), kFailure, 40)) << "no failure icon";
    EXPECT_FALSE(page.findChild<QLabel*>("exportStatusLabel")->text().contains(QString::fromUtf8("已完成")));
}

}  // namespace
