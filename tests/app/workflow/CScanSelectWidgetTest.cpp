// The wizard's scan-kind page: the three options and their recovery modes,
// the start, back and home codes, and the former file system asked for the
// formatted option, a cancelled answer not outliving another choice.
#include "CScanSelectWidget.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "CFileSystemDialog.h"
#include "CIconTextButton.h"
#include "CScanItemWidget.h"
#include "ModalDialog.h"
#include "WorkflowVocabulary.h"

namespace {

// The tests rely on the child order: index 0 is quick (id 0), 1 is deep (id 1), and 2 is
// formatted, whose id is 3.
std::vector<CScanItemWidget*> Options(CScanSelectWidget& page)
{
    std::vector<CScanItemWidget*> options;
    for (CScanItemWidget* item : page.findChildren<CScanItemWidget*>()) options.push_back(item);
    return options;
}

void CloseFileSystemDialog()
{
    // The cast assumes the next modal dialog is the file-system dialog. Closing it through its
    // close slot reports a cancel, not a choice.
    OnModalDialog([](QDialog* dialog) { static_cast<CFileSystemDialog*>(dialog)->slotCloseBtnClicked(false); });
}

TEST(CScanSelectWidgetTest, OptionsChooseTheirRecoveryMode)
{
    // The page is created on the heap and deleted by hand at the end of the test.
    auto* page = new CScanSelectWidget(nullptr);
    page->resize(1000, 640);
    const std::vector<CScanItemWidget*> options = Options(*page);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_TRUE(options[0]->IsChecked()) << "quick recovery first";
    EXPECT_EQ(page->GetRecoveryMode(), kModeDeleted);
    EXPECT_EQ(page->GetFileSystemType(), 0);
    QSignalSpy codes(page, &CScanSelectWidget::signalScanSelectReturn);
    struct tagCase {
        size_t option;
        int id;
        int mode;
    };
    // The order 2, 1, 0 means every press moves the check away from a different option. The signal
    // carries the option's id and false.
    for (const tagCase c : {tagCase{2, 3, kModeFormatted}, tagCase{1, 1, kModeDeep}, tagCase{0, 0, kModeDeleted}}) {
        SCOPED_TRACE(c.id);
        QSignalSpy chosen(options[c.option], &CScanItemWidget::signalScanItemStateChanage);
        QTest::mousePress(options[c.option], Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen.first().at(0).toInt(), c.id);
        EXPECT_FALSE(chosen.first().at(1).toBool());
        EXPECT_EQ(page->GetRecoveryMode(), c.mode);
        for (size_t i = 0; i < options.size(); ++i) EXPECT_EQ(options[i]->IsChecked(), i == c.option) << i;
        QTest::mousePress(options[c.option], Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        EXPECT_EQ(chosen.size(), 1) << "a press on the checked option changes nothing";
    }
    // Any id other than the quick and deep ones falls to the formatted option.
    page->slotScanItemCheckStateChange(7, false);
    EXPECT_TRUE(options[2]->IsChecked()) << "an unknown id stands for the formatted option";
    EXPECT_EQ(page->GetRecoveryMode(), kModeFormatted);
    EXPECT_TRUE(codes.isEmpty()) << "single presses start nothing";

    // Only the double click emits the start code, so exactly one code is recorded across the whole
    // test.
    QTest::mouseDClick(options[1], Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(page->GetRecoveryMode(), kModeDeep);
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.last().at(0).toInt(), kScanSelectStart) << "a double click starts the deep scan";
    delete page;
}

TEST(CScanSelectWidgetTest, StartBackAndHomeCodes)
{
    auto* page = new CScanSelectWidget(nullptr);
    QSignalSpy codes(page, &CScanSelectWidget::signalScanSelectReturn);
    page->findChild<QPushButton*>("commonBtn")->click();
    // Both the icon-text button and the home button report kScanSelectBack, so the page gives the
    // same code for back and home.
    page->findChild<CIconTextButton*>()->click();
    page->findChild<QPushButton*>("btBackHomePage")->click();
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes[0].at(0).toInt(), kScanSelectStart);
    EXPECT_EQ(codes[1].at(0).toInt(), kScanSelectBack);
    EXPECT_EQ(codes[2].at(0).toInt(), kScanSelectBack);
    delete page;
}

TEST(CScanSelectWidgetTest, FormerFileSystemOfTheFormattedOption)
{
    auto* page = new CScanSelectWidget(nullptr);
    page->slotScanItemCheckStateChange(CScanSelectWidget::kFormattedOption, false);
    OnModalDialog([](QDialog* dialog) {
        // FAT32 is ticked by its visible text, then the dialog is confirmed through its common
        // button.
        for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
            if (button->text() == "FAT32") button->setChecked(true);
        dialog->findChild<QPushButton*>("commonBtn")->click();
    });
    EXPECT_EQ(page->GetFileSystemType(), 11);
    CloseFileSystemDialog();
    EXPECT_LT(page->GetFileSystemType(), 0) << "closed: the scan does not start";
    // Choosing deep clears the cancelled answer back to 0, so a cancel made for the formatted
    // option cannot block another scan kind.
    page->slotScanItemCheckStateChange(CScanSelectWidget::kDeepOption, false);
    EXPECT_EQ(page->GetFileSystemType(), 0) << "the cancel belonged to the formatted option";
    page->slotScanItemCheckStateChange(CScanSelectWidget::kFormattedOption, false);
    CloseFileSystemDialog();
    EXPECT_LT(page->GetFileSystemType(), 0);
    // The second argument is true here, and the quick option still resets the type to 0.
    page->slotScanItemCheckStateChange(CScanSelectWidget::kQuickOption, true);
    EXPECT_EQ(page->GetFileSystemType(), 0);
    delete page;
}

}  // namespace
