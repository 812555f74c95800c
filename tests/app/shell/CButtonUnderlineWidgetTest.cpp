/*
 * Checks how CButtonUnderlineWidget shows selection through a child button and a child label.
 * Parts finds both children by object name, and each test either drives the widget through
 * ChangeBtnClicked or clicks the button. It then checks the m_clicked property the two children
 * carry, counts the events they receive, or reads rendered pixels.
 */
#include "CButtonUnderlineWidget.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "Screenshot.h"
#include "WidgetEvents.h"

namespace {

// The widget's two children as found by object name; either pointer is null when no child has that
// name, so tests assert on them before use.
struct tagUnderlineParts {
    QPushButton* button;
    QLabel* underline;
};

tagUnderlineParts Parts(CButtonUnderlineWidget& widget)
{
    return {widget.findChild<QPushButton*>("UnderlinePushButton"), widget.findChild<QLabel*>("UnderlineLabel")};
}

TEST(CButtonUnderlineWidget, SelectingTwiceRestylesOnceAndRepaintsTwice)
{
    CButtonUnderlineWidget widget(nullptr, 30, false);
    widget.resize(100, 32);
    widget.show();
    // Lets the show and its first paint run before the counters are made, so the counts below hold
    // only what the two ChangeBtnClicked calls cause.
    QApplication::processEvents();
    const tagUnderlineParts parts = Parts(widget);
    ASSERT_NE(parts.button, nullptr);
    ASSERT_NE(parts.underline, nullptr);
    // Counts the dynamic-property events the button receives; one across two identical calls means
    // the repeated selection did not restyle it again.
    CEventCounter restyles(parts.button, QEvent::DynamicPropertyChange);
    CEventCounter paints(&widget, QEvent::Paint);

    widget.ChangeBtnClicked(true, false);
    widget.ChangeBtnClicked(true, false);

    EXPECT_EQ(restyles.count, 1);
    // Each call repaints, including the second one that changes nothing.
    EXPECT_EQ(paints.count, 2);
    EXPECT_EQ(parts.button->property("m_clicked"), QVariant(true));
    EXPECT_EQ(parts.underline->property("m_clicked"), QVariant(true));
}

TEST(CButtonUnderlineWidget, TheStyleSheetDrawsTheUnderlineOnlyWhenSelected)
{
    CButtonUnderlineWidget widget(nullptr, 30, false);
    widget.SetBtnText("Tab");
    widget.resize(100, 32);
    widget.show();
    QLabel* underline = Parts(widget).underline;
    ASSERT_NE(underline, nullptr);
    // A point near the top of the underline label, where a selected underline is drawn in the
    // accent colour Opaque(23, 142, 240).
    const QPoint middle(20, 1);

    EXPECT_NE(underline->grab().toImage().pixel(middle), Opaque(23, 142, 240));
    widget.ChangeBtnClicked(true, false);
    EXPECT_EQ(underline->grab().toImage().pixel(middle), Opaque(23, 142, 240));
    // The forced start state must restyle even though nothing changed.
    widget.ChangeBtnClicked(false, true);
    EXPECT_NE(underline->grab().toImage().pixel(middle), Opaque(23, 142, 240));
}

TEST(CButtonUnderlineWidget, AClickReportsButLeavesTheSelectionToTheOwner)
{
    CButtonUnderlineWidget widget(nullptr, 30, false);
    QPushButton* button = Parts(widget).button;
    int reported = 0;
    QObject::connect(&widget, &CButtonUnderlineWidget::signalBtnClicked, [&](bool) { ++reported; });
    button->click();
    EXPECT_EQ(reported, 1);
    // The click only reports through signalBtnClicked; m_clicked stays false until the owner
    // selects the widget with ChangeBtnClicked.
    EXPECT_EQ(button->property("m_clicked"), QVariant(false));
}

TEST(CButtonUnderlineWidget, OnlyTheTopLineVariantDrawsItsLine)
{
    for (bool topLine : {false, true}) {
        SCOPED_TRACE(topLine ? "with top line" : "without top line");
        CButtonUnderlineWidget widget(nullptr, 30, topLine);
        widget.resize(100, 40);
        const QImage image = GrabScreenshot(&widget, topLine ? "underline_top_line" : "underline_plain");
        const QColor top = image.pixelColor(60, 0);
        const QColor below = image.pixelColor(60, 35);
        // The top row must be more than 40 lightness darker than row 35 exactly when the widget is
        // built with its top line, and not otherwise.
        EXPECT_EQ(top.lightness() < below.lightness() - 40, topLine);
    }
}

}  // namespace
