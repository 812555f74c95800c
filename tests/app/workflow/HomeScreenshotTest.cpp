// Pictures of the home page (as shown and with a tile hovered), the file-type
// page and the phone buttons, with pixel probes so a blank or cut-off picture
// fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include "CFileTypeItemWidget.h"
#include "CFileTypeSelectWidget.h"
#include "CModeItemWidget.h"
#include "CModeSelectWidget.h"
#include "CPhoneAnimationButton.h"
#include "CPhoneRecoveryButton.h"
#include "Screenshot.h"

namespace {

const QColor kAccent(23, 142, 240);
const QColor kDarkText(26, 26, 26);

// Gives the child's rectangle in page coordinates, so probes can index the image grabbed from the
// whole page.
QRect Inside(const QWidget* child, const QWidget* page)
{
    return QRect(child->mapTo(page, QPoint(0, 0)), child->size());
}

TEST(HomeScreenshotTest, HomePage)
{
    auto* page = new CModeSelectWidget(nullptr);
    page->resize(1000, 640);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    const QList<CModeItemWidget*> tiles = page->findChildren<CModeItemWidget*>();
    // Six tiles are expected. Each is probed for a white corner 6 px in, a picture band in its
    // upper middle (90 px trimmed per side, 20 px off the top, 70 px off the bottom), and title
    // text in its lower part.
    ASSERT_EQ(tiles.size(), 6);

    QImage image = GrabScreenshot(page, "home-page");
    for (const CModeItemWidget* tile : tiles) {
        const QRect area = Inside(tile, page);
        EXPECT_TRUE(image.rect().contains(area)) << "tile cut off";
        EXPECT_EQ(image.pixel(area.left() + 6, area.top() + 6), Opaque(255, 255, 255)) << "white tile";
        EXPECT_TRUE(HasColourNear(image, area.adjusted(90, 20, -90, -70), kAccent, 30)) << "tile picture";
        EXPECT_TRUE(HasColourNear(image, area.adjusted(20, 120, -20, -10), kDarkText, 60)) << "tile title";
    }
    // The point at (5, 100) sits left of every tile, so it shows the page background.
    EXPECT_EQ(image.pixel(5, 100), Opaque(249, 249, 249)) << "grey page";
    // The version text is looked for in a 300 × 40 px strip along the bottom-left edge.
    EXPECT_TRUE(HasColourNear(image, QRect(0, image.height() - 40, 300, 40), QColor(102, 102, 102), 40)) << "version";

    // The Enter event goes straight to the first tile, so it takes on its hover look without the
    // real pointer moving.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tiles[0], &enter);
    QTest::qWait(50);
    image = GrabScreenshot(page, "home-page-hovered");
    const QRect hovered = Inside(tiles[0], page);
    // On hover, the tile's corner turns accent blue within a tolerance of 3, and its description
    // is drawn in white over the blue.
    EXPECT_TRUE(HasColourNear(image, QRect(hovered.left() + 4, hovered.top() + 4, 4, 4), kAccent, 3)) << "blue";
    EXPECT_TRUE(HasColourNear(image, hovered.adjusted(20, 100, -20, -10), QColor(255, 255, 255), 5)) << "description";
    delete page;
    // Each override cursor still set after the page is gone is reported and restored, so later
    // tests do not start with it.
    while (QGuiApplication::overrideCursor() != nullptr) {
        ADD_FAILURE() << "override cursor left by the hovered tile";
        QGuiApplication::restoreOverrideCursor();
    }
}

TEST(HomeScreenshotTest, FileTypePage)
{
    auto* page = new CFileTypeSelectWidget(nullptr);
    page->resize(1000, 640);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    for (CFileTypeItemWidget* row : page->findChildren<CFileTypeItemWidget*>()) {
        // Only the row of type 2 is clicked. The filter value that results is asserted as it
        // stands.
        if (row->GetFileType() == 2) QTest::mouseClick(row->findChild<QCheckBox*>(), Qt::LeftButton);
    }
    ASSERT_EQ(page->GetFileFilterType(), 93);
    const QImage image = GrabScreenshot(page, "file-type-page");
    const QPushButton* next = page->findChild<QPushButton*>("commonBtn");
    EXPECT_TRUE(HasColourNear(image, Inside(next, page), kAccent, 10)) << "Next button";
    // The Next button's top must fall inside the last 46 px of the page.
    EXPECT_GT(Inside(next, page).top(), image.height() - 46) << "Next sits in the bottom band";
    for (const CFileTypeItemWidget* row : page->findChildren<CFileTypeItemWidget*>()) {
        const QRect area = Inside(row, page);
        EXPECT_TRUE(image.rect().contains(area)) << "row cut off";
        EXPECT_TRUE(HasColourNear(image, area, kDarkText, 40)) << "row name";
    }
    EXPECT_TRUE(HasColourNear(image, QRect(300, 30, 400, 40), kDarkText, 40)) << "title";
    delete page;
}

TEST(HomeScreenshotTest, PhoneButtons)
{
    QWidget host;
    // A white host background gives the accent and dark-text probes something to stand out
    // against.
    host.setStyleSheet("background: white;");
    auto* layout = new QHBoxLayout(&host);
    auto* collapsed = new CPhoneAnimationButton(&host);
    // Widths of 78, 200 and 300 px show the animated button collapsed and expanded next to the
    // still button, all 56 px tall.
    collapsed->setFixedSize(78, 56);
    auto* expanded = new CPhoneAnimationButton(&host);
    expanded->setFixedSize(200, 56);
    auto* still = new CPhoneRecoveryButton(&host);
    still->setFixedSize(300, 56);
    layout->addWidget(collapsed);
    layout->addWidget(expanded);
    layout->addWidget(still);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage image = GrabScreenshot(&host, "phone-buttons");
    EXPECT_TRUE(HasColourNear(image, Inside(collapsed, &host), kAccent, 3));
    EXPECT_TRUE(HasColourNear(image, Inside(expanded, &host), kDarkText, 40)) << "expanded text";
    // The probe skips the still button's left 170 px and looks for white only in the part to its
    // right.
    EXPECT_TRUE(HasColourNear(image, Inside(still, &host).adjusted(170, 0, 0, 0), QColor(255, 255, 255), 5));
}

}  // namespace
