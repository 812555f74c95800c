// The recommendation page on screen over the built-in configuration, with a
// few pixel probes so a blank or cut-off picture fails.
#include <gtest/gtest.h>

#include <QTest>

#include "CRecommendItemWidget.h"
#include "CRecommendProductWidget.h"
#include "Screenshot.h"
#include "ShellSettingScope.h"

namespace {

void ShowOnScreen(CRecommendProductWidget& page)
{
    page.setAttribute(Qt::WA_DeleteOnClose, false);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.Initialize();
    QTest::qWait(100);
}

TEST(RecommendScreenshotTest, TwoTilesAndTheVersion)
{
    CShellSettingScope scope;
    CAppSetting::GetAppSetting()->m_appleRecoveryName = "Phone recovery";
    CAppSetting::GetAppSetting()->m_androidRecoveryName = "Android recovery";
    CRecommendProductWidget page(nullptr);
    ShowOnScreen(page);
    const QImage image = GrabScreenshot(&page, "recommend-page");
    ASSERT_EQ(page.Tiles().size(), 2u);
    for (CRecommendItemWidget* tile : page.Tiles()) {
        const QRect frame = tile->geometry();
        EXPECT_TRUE(HasColourNear(image, QRect(frame.left(), frame.center().y(), 3, 3), QColor(216, 216, 216), 20))
            << "no tile outline";
    }
    EXPECT_TRUE(HasColourNear(image, QRect(0, page.height() - 46, 300, 46), QColor(102, 102, 102), 40)) << "no version";
}

// With nothing to recommend (the built-in configuration names no product)
// the page shows no blank tile.
TEST(RecommendScreenshotTest, NoTileWithoutProducts)
{
    CShellSettingScope scope;
    CRecommendProductWidget page(nullptr);
    ShowOnScreen(page);
    const QImage image = GrabScreenshot(&page, "recommend-page-empty");
    EXPECT_FALSE(HasColourNear(image, QRect(0, 60, page.width(), page.height() - 120), QColor(216, 216, 216), 6))
        << "a tile outline";
}

}  // namespace
