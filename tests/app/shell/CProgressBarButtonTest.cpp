/*
 * Checks the two looks of the progress bar button by reading pixels from its rendered image. In
 * progress mode a blue fill over grey grows from the left with the percentage; in button mode the
 * fill colour follows hover and press, and the owner's text is drawn in white.
 */
#include "CProgressBarButton.h"

#include <gtest/gtest.h>

#include "Screenshot.h"
#include "WidgetEvents.h"

namespace {

const QRgb kBlue = Opaque(23, 142, 240);
const QRgb kGrey = Opaque(204, 204, 204);

struct tagProgressCase {
    const char* why;
    int width;
    int percent;
    int blueColumns;
};

TEST(CProgressBarButton, ProgressFillsTheFloorOfTheShareFromTheLeft)
{
    // The blue width is the floor of width times percent over 100: a width of 101 at 50 percent
    // gives 5050 / 100 = 50 columns, so the 51st column stays grey.
    const tagProgressCase cases[] = {
        {"nothing done is all grey", 100, 0, 0},
        {"half of an odd width rounds down", 101, 50, 50},
        {"all done is all blue", 100, 100, 100},
    };
    for (const tagProgressCase& c : cases) {
        SCOPED_TRACE(c.why);
        CProgressBarButton button(nullptr, "ignored");
        button.resize(c.width, 30);
        button.SetProgressStatus(true);
        button.SetProgressValue(c.percent);
        const QImage image = GrabScreenshot(&button, QString("progress_%1").arg(c.percent));
        EXPECT_TRUE(button.text().isEmpty()) << "the constructor's text is not shown";
        // Rows 0, 2 and 29 cover the top edge, a row just below it and the bottom edge, so the
        // fill must span the full height of the button.
        for (int y : {0, 2, 29}) {
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(image.pixel(x, y), x < c.blueColumns ? kBlue : kGrey) << "x " << x << " y " << y;
            }
        }
    }
}

TEST(CProgressBarButton, ButtonModeFollowsHoverAndPress)
{
    struct {
        const char* why;
        bool hovered;
        bool pressed;
        bool leftAfterPress;
        QRgb fill;
    } const cases[] = {
        {"idle", false, false, false, kBlue},
        {"hovered", true, false, false, Opaque(61, 167, 255)},
        {"pressed", true, true, false, Opaque(0, 110, 201)},
        {"left while the mouse button is down", true, true, true, kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CProgressBarButton button(nullptr, QString());
        button.resize(80, 30);
        if (c.hovered) SendEnter(&button);
        if (c.pressed) SendLeftPress(&button);
        // Leaving while the mouse button is still down brings back the idle colour, not the
        // pressed one.
        if (c.leftAfterPress) SendLeave(&button);
        EXPECT_EQ(GrabScreenshot(&button, "progress_button").pixel(40, 4), c.fill);
    }
}

TEST(CProgressBarButton, TheOwnersTextIsDrawnInWhite)
{
    CProgressBarButton button(nullptr, QString());
    button.setText(QString::fromUtf8("开始扫描"));
    button.resize(120, 36);
    const QImage image = GrabScreenshot(&button, "progress_button_text");
    EXPECT_TRUE(HasColourNear(image, QRect(20, 8, 80, 20), Qt::white, 4));
}

}  // namespace
