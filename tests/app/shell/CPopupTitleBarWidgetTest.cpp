/*
 * Checks the popup title bar: the close button's 20 by 20 size and its place left of the title,
 * that a click on it emits signalCloseBtnClicked, that parts not asked for are never created and
 * their getters return null, and which pixels the optional background fill covers.
 */
#include "CPopupTitleBarWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "Screenshot.h"

namespace {

TEST(CPopupTitleBarWidget, CloseButtonSitsLeftOfTheTitleAndReportsClicks)
{
    CPopupTitleBarWidget bar(nullptr, true, true, true);
    bar.resize(300, 48);
    bar.show();
    QApplication::processEvents();
    QPushButton* close = bar.findChild<QPushButton*>("popwindCloseBtn");
    QLabel* title = bar.findChild<QLabel*>("popLabelName");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(bar.height(), 48);
    EXPECT_EQ(close->size(), QSize(20, 20));
    EXPECT_LT(close->x(), title->x());

    QSignalSpy closed(&bar, &CTitleBarWidget::signalCloseBtnClicked);
    close->click();
    EXPECT_EQ(closed.count(), 1);
}

TEST(CPopupTitleBarWidget, PartsNotAskedForAreAbsent)
{
    CPopupTitleBarWidget bar(nullptr, false, false, true);
    EXPECT_TRUE(bar.findChildren<QPushButton*>().isEmpty());
    EXPECT_TRUE(bar.findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(bar.TitleLabel(), nullptr);
    EXPECT_EQ(bar.CloseButton(), nullptr);
}

TEST(CPopupTitleBarWidget, PaintsItsBackgroundOnlyWhenAsked)
{
    // The fill covers x from 1 to width - 1 and y from 1 to height - 2: in a 200 by 48 bar, (100,
    // 20) and (199, 46) are inside while (0, 0) and row 47 are outside, and with painting off
    // neither inside point has the fill colour.
    const QRgb kBackground = Opaque(250, 250, 250);
    for (bool paint : {false, true}) {
        SCOPED_TRACE(paint ? "painted" : "not painted");
        CPopupTitleBarWidget bar(nullptr, false, false, paint);
        bar.resize(200, 48);
        const QImage image = GrabScreenshot(&bar, paint ? "popup_title_painted" : "popup_title_plain");
        EXPECT_EQ(image.pixel(100, 20) == kBackground, paint);
        EXPECT_EQ(image.pixel(199, 46) == kBackground, paint) << "the fill reaches (width - 1, height - 2)";
        EXPECT_NE(image.pixel(0, 0), kBackground) << "the first row and column stay unpainted";
        EXPECT_NE(image.pixel(100, 47), kBackground) << "the last row stays unpainted";
    }
}

}  // namespace
