// The page base: its buttons as each page asks for them, delete-on-close and
// the painted frame.
#include "CRecoveryBaseWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "CIconTextButton.h"

namespace {

// Exposes the base's protected button pointers so the tests can see which buttons the constructor
// made; it adds no state of its own.
class CBasePage : public CRecoveryBaseWidget {
public:
    using CRecoveryBaseWidget::CRecoveryBaseWidget;
    QPushButton* Home() const { return m_pBackHomeButton; }
    CIconTextButton* Back() const { return m_pBackButton; }
};

// Renders the page at 200 by 120 onto a black image, so any pixel the page leaves unpainted reads
// black and fails the colour checks.
QImage Painted(CBasePage& page)
{
    page.resize(200, 120);
    QImage image(page.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    page.render(&image);
    return image;
}

TEST(CRecoveryBaseWidgetTest, ButtonsAsAsked)
{
    struct Case {
        bool back;
        bool home;
    };
    // All four combinations of the back and home flags; each pointer must be non-null exactly when
    // its flag is set, so an unasked or missing button is caught.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        // The back and home flags go in as the second and third arguments; the white background
        // and 46-pixel band are fixed here.
        CBasePage page(nullptr, c.back, c.home, false, 46);
        ASSERT_EQ(page.Back() != nullptr, c.back);
        ASSERT_EQ(page.Home() != nullptr, c.home);
        if (c.back) {
            EXPECT_EQ(page.Back()->size(), QSize(70, 30));
        }
        if (c.home) {
            EXPECT_EQ(page.Home()->size(), QSize(80, 50));
            EXPECT_EQ(page.Home()->objectName(), "btBackHomePage");
        }
    }
}

TEST(CRecoveryBaseWidgetTest, ClosingDeletesThePage)
{
    QPointer<CBasePage> page = new CBasePage(nullptr, true, true, false, 46);
    page->show();
    page->close();
    // close only schedules the deletion; the zero wait and the flush of DeferredDelete events let
    // it run, and the QPointer turns null once the widget is destroyed.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
}

TEST(CRecoveryBaseWidgetTest, FrameWithAndWithoutBottomBand)
{
    const QRgb line = qRgb(232, 232, 232);
    const QRgb grey = qRgb(249, 249, 249);
    const QRgb white = qRgb(255, 255, 255);
    struct Case {
        const char* why;
        bool greyBackground;
        int band;
        QRgb body;
    };
    const Case kCases[] = {
        {"white page with band", false, 46, white},
        {"grey page with band", true, 46, grey},
        {"scanning page: no band", false, 0, white},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CBasePage page(nullptr, false, false, c.greyBackground, c.band);
        const QImage image = Painted(page);
        // Row 0 is the top line in every case.
        EXPECT_EQ(image.pixel(100, 0), line);
        EXPECT_EQ(image.pixel(100, 30), c.body);
        if (c.band > 0) {
            // With a band of 46 the line sits at row 120 - 46 = 74, and the band under it is grey
            // down to the last row, 119.
            EXPECT_EQ(image.pixel(100, 120 - c.band), line);
            EXPECT_EQ(image.pixel(100, 119), grey);
        } else {
            // With no band, the last row and row 74, where a 46-pixel band's line would be, both
            // keep the body colour.
            EXPECT_EQ(image.pixel(100, 119), c.body);
            EXPECT_EQ(image.pixel(100, 74), c.body);
        }
    }
}

}  // namespace
