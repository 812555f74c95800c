// The recommendation page and its tiles over the built-in configuration and
// a recording web-page opener: back and home, the failed download with its
// dialog said once per click, the web tile's address, tiles without one, and
// no tile for a product without a name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "CAppDir.h"
#include "CMessageDialog.h"
#include "CProgressBarButton.h"
#include "CRecommendItemWidget.h"
#include "CRecommendProductWidget.h"
#include "ModalDialog.h"
#include "ShellSettingScope.h"
#include "WorkflowVocabulary.h"

namespace {

int VisibleMessageDialogs()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<CMessageDialog*>(widget) && widget->isVisible() ? 1 : 0;
    return count;
}

QString DialogTitle(QDialog* dialog)
{
    QLabel* title = dialog->findChild<QLabel*>("pDescriptionTitleLabel");
    return title ? title->text() : QString();
}

// The built-in configuration names no product; the tests name both.
void NameBothProducts()
{
    CAppSetting::GetAppSetting()->m_appleRecoveryName = "Phone recovery";
    CAppSetting::GetAppSetting()->m_androidRecoveryName = "Android recovery";
}

class RecommendPageTest : public ::testing::Test {
protected:
    // SetUp runs after the fixture's members are built, so m_scope already exists when the two
    // product names are written for each test.
    void SetUp() override { NameBothProducts(); }
    // The scope lives for the whole test, and its static Opened() list is where a test reads which
    // addresses a tile asked to open.
    CShellSettingScope m_scope;
};

TEST_F(RecommendPageTest, BackAndHomeReportZeroAndTheVersionShows)
{
    auto* page = new CRecommendProductWidget(nullptr);
    // The tiles exist straight after construction, before any Initialize call: one tile per
    // product name set in SetUp.
    ASSERT_EQ(page->Tiles().size(), 2u);
    QSignalSpy codes(page, &CRecommendProductWidget::signalRecommendationReturn);
    // Back and home must each emit kRecommendationBack once, so the spy holds two entries whose
    // first argument is that code.
    page->slotRecoveryReturn(false);
    page->slotRecoveryBaseGoHome(false);
    ASSERT_EQ(codes.count(), 2);
    EXPECT_EQ(codes.at(0).at(0).toInt(), kRecommendationBack);
    EXPECT_EQ(codes.at(1).at(0).toInt(), kRecommendationBack);
    // The version may sit in any label, so every child label is checked for a text ending with it.
    bool versionShown = false;
    for (QLabel* label : page->findChildren<QLabel*>())
        versionShown |= label->text().endsWith(QString::fromUtf8("当前版本：1.0.1.7"));
    EXPECT_TRUE(versionShown);
    delete page;
}

// A failed download is said once per click: answering the dialog ends it, and
// the next click on the button is the retry.
TEST_F(RecommendPageTest, FailedDownloadIsSaidOncePerClick)
{
    CRecommendProductWidget page(nullptr);
    // Delete-on-close is turned off because the page lives on the stack and must not be deleted
    // when it closes.
    page.setAttribute(Qt::WA_DeleteOnClose, false);
    page.resize(900, 600);
    page.show();
    // Initialize runs after show, because a hidden tile only resets its button when asked to
    // download.
    page.Initialize();
    CRecommendItemWidget* tile = page.Tiles().at(0);
    CProgressBarButton* action = tile->ActionButton();
    ASSERT_FALSE(action->isHidden());
    EXPECT_TRUE(tile->OpenButton()->isHidden()) << "no product is ever found installed";
    EXPECT_EQ(action->text(), QString::fromUtf8("马上安装"));

    // shown counts the dialogs answered; while the dialog is up, the handler also checks the tile
    // is already in kDownloadFailed, then presses OK to close it.
    int shown = 0;
    const std::function<void(QDialog*)> answer = [&](QDialog* dialog) {
        ++shown;
        EXPECT_EQ(DialogTitle(dialog), QString::fromUtf8("下载失败"));
        EXPECT_EQ(tile->GetState(), CRecommendItemWidget::kDownloadFailed);
        dialog->findChild<QPushButton*>("messageOkBtn")->click();
    };
    // There are two passes: the first click fails, and the second is the retry, which must again
    // give exactly one dialog and leave the button text unchanged.
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        // The handler is armed before each click, so it is in place when the click opens the modal
        // dialog.
        OnModalDialog(answer);
        action->click();
        // The wait lets the failed download and its dialog run their course before the counts are
        // read.
        QTest::qWait(300);
        EXPECT_EQ(shown, click) << "one dialog per click";
        EXPECT_EQ(VisibleMessageDialogs(), 0);
        EXPECT_EQ(tile->GetState(), CRecommendItemWidget::kDownloadFailed);
        EXPECT_EQ(action->text(), QString::fromUtf8("马上安装"));
    }
    // The expected installer path is the app log directory, plus the 32 hex characters of the
    // download address's MD5 digest, plus ".exe".
    const QByteArray md5 =
        QCryptographicHash::hash(QByteArray("https://www.zuvelarec.example/phone/download/"), QCryptographicHash::Md5)
            .toHex();
    EXPECT_EQ(tile->GetInstallerPath(),
              QString::fromStdString(CAppDir::GetAppLogPath()) + QString::fromLatin1(md5) + ".exe");

    // Hidden, the tile only resets its button.
    page.hide();
    // With the page hidden, a download request shows no dialog and the state stays
    // kDownloadFailed.
    tile->slotStartDownload(false);
    QTest::qWait(50);
    EXPECT_EQ(VisibleMessageDialogs(), 0);
    EXPECT_EQ(tile->GetState(), CRecommendItemWidget::kDownloadFailed);
    page.Uninitialize();
}

TEST_F(RecommendPageTest, WebTileOpensItsAddressWithProductAndMachine)
{
    CRecommendProductWidget page(nullptr);
    page.setAttribute(Qt::WA_DeleteOnClose, false);
    page.Initialize();
    // Tile 1 is the second product, a web tile whose action opens its site instead of downloading.
    CRecommendItemWidget* tile = page.Tiles().at(1);
    ASSERT_FALSE(tile->ActionButton()->isHidden());
    EXPECT_EQ(tile->ActionButton()->text(), QString::fromUtf8("打开官网"));
    tile->ActionButton()->click();
    ASSERT_EQ(CShellSettingScope::Opened().size(), 1u);
    // The recorded address ends with an empty _mid value in this setup.
    EXPECT_EQ(CShellSettingScope::Opened().at(0), "https://www.zuvelarec.example/android/?from=dwepkultor&_mid=");
    EXPECT_EQ(tile->GetState(), CRecommendItemWidget::kIdle);
}

TEST_F(RecommendPageTest, TileWithoutAnAddressOffersNothing)
{
    struct Case {
        const char* why;
        bool downloadable;
    };
    // A default RecommendItemInfo carries no address, so each case covers one tile kind:
    // downloadable with no installer address, or web with no site.
    const Case kCases[] = {{"downloadable without installer address", true}, {"web tile without site", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        RecommendItemInfo info;
        info.downloadable = c.downloadable;
        CRecommendItemWidget tile(nullptr, info);
        tile.show();
        tile.Initialize();
        EXPECT_TRUE(tile.ActionButton()->isHidden());
        EXPECT_TRUE(tile.OpenButton()->isHidden());
        // The slots are called directly because both buttons are hidden and cannot be clicked.
        if (c.downloadable)
            tile.slotStartDownload(false);
        else
            tile.slotOpenHomePage(false);
        QTest::qWait(20);
        EXPECT_EQ(VisibleMessageDialogs(), 0);
        EXPECT_EQ(tile.GetState(), CRecommendItemWidget::kIdle);
        // Neither case reaches the opener, and the tile stays idle.
        EXPECT_TRUE(CShellSettingScope::Opened().empty());
    }
}

TEST_F(RecommendPageTest, AProductWithoutANameGetsNoTile)
{
    // Clearing the first name leaves one tile, and clearing both leaves none, so a tile is made
    // only for a named product.
    CAppSetting::GetAppSetting()->m_appleRecoveryName.clear();
    CRecommendProductWidget page(nullptr);
    page.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(page.Tiles().size(), 1u);
    // The remaining tile still has labels, so it is not built blank.
    EXPECT_FALSE(page.Tiles().at(0)->findChildren<QLabel*>().isEmpty());
    CAppSetting::GetAppSetting()->m_androidRecoveryName.clear();
    CRecommendProductWidget empty(nullptr);
    empty.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(empty.Tiles().empty());
}

}  // namespace
