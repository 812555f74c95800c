// The guide page's phone button: the collapsed and expanded looks, the mouse
// state it reports and its own rule for a click.
#include "CPhoneAnimationButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "Screenshot.h"

namespace {

// Checks the phone button by rendering it and by counting its signals. Painted sizes it to a given
// width at height 56 and draws it into a transparent ARGB image. The first test samples that image
// for the fill, icon and text colours at three widths. The other tests send enter and leave events
// and press and release pairs, then check what the button's own signals report.
const QColor kCollapsedFill(23, 142, 240);
const QColor kExpandedFill(232, 243, 254);
const QColor kText(26, 26, 26);

QImage Painted(CPhoneAnimationButton& button, int width)
{
    button.resize(width, 56);
    QImage image(button.size(), QImage::Format_ARGB32);
    // Pixels the button leaves unpainted stay transparent, so they cannot match a sampled fill
    // colour.
    image.fill(Qt::transparent);
    button.render(&image);
    return image;
}

TEST(CPhoneAnimationButtonTest, TextOnlyOnceWiderThanCollapsed)
{
    struct Case {
        int width;
        QColor fill;
        bool text;
    };
    // Widths 78 and 79 sit on either side of the switch: 78 shows the collapsed fill and no text,
    // while 79 and up show the expanded fill and text.
    for (const Case& c :
         {Case{78, kCollapsedFill, false}, Case{79, kExpandedFill, true}, Case{220, kExpandedFill, true}}) {
        SCOPED_TRACE(c.width);
        CPhoneAnimationButton button(nullptr);
        const QImage image = Painted(button, c.width);
        EXPECT_TRUE(HasColourNear(image, QRect(4, 40, 8, 8), c.fill, 3)) << "picture stretched over the button";
        EXPECT_TRUE(HasColourNear(image, QRect(28, 16, 24, 24), QColor(0, 110, 201), 10)) << "phone icon";
        // The text starts right of the icon (24 + 32) at y 25.
        EXPECT_EQ(HasColourNear(image, QRect(56, 25, c.width - 56, 25), kText, 40), c.text);
    }
}

TEST(CPhoneAnimationButtonTest, ReportsTheMouseEnteringAndLeaving)
{
    CPhoneAnimationButton button(nullptr);
    QSignalSpy state(&button, &CPhoneAnimationButton::signalMouseState);
    // Enter is sent before Leave, so the spy must record true and then false.
    for (QEvent::Type type : {QEvent::Enter, QEvent::Leave}) {
        QEvent event(type);
        QApplication::sendEvent(&button, &event);
    }
    ASSERT_EQ(state.count(), 2);
    EXPECT_TRUE(state.at(0).at(0).toBool());
    EXPECT_FALSE(state.at(1).at(0).toBool());
}

TEST(CPhoneAnimationButtonTest, ClickOnlyWhenReleasedWherePressed)
{
    struct Case {
        const char* why;
        QPoint press;
        QPoint release;
        int clicks;
    };
    const Case cases[] = {
        {"released where pressed", {10, 10}, {10, 10}, 1},
        {"released one pixel away", {10, 10}, {11, 10}, 0},
        {"released elsewhere on the button", {10, 10}, {60, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets a fresh button, so a press left over from an earlier case cannot pair
        // with this release.
        CPhoneAnimationButton button(nullptr);
        button.resize(200, 56);
        button.show();
        QSignalSpy clicked(&button, &CPhoneAnimationButton::signalButtonClick);
        QSignalSpy baseClicked(&button, &QPushButton::clicked);
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, c.press);
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, c.release);
        ASSERT_EQ(clicked.count(), c.clicks);
        if (c.clicks > 0) {
            EXPECT_TRUE(clicked.at(0).at(0).toBool());
        }
        // Even a matching release reports its click only through signalButtonClick, and the
        // inherited clicked signal stays silent.
        EXPECT_EQ(baseClicked.count(), 0);
    }
}

}  // namespace
