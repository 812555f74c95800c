// The static phone button: its picture follows the hover, the icon and the
// white text sit at its right end.
#include "CPhoneRecoveryButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "Screenshot.h"

namespace {

QImage Painted(CPhoneRecoveryButton& button)
{
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button.render(&image);
    return image;
}

TEST(CPhoneRecoveryButtonTest, PictureFollowsTheHover)
{
    CPhoneRecoveryButton button(nullptr);
    button.resize(300, 60);
    struct Case {
        QEvent::Type event;
        QColor fill;
    };
    for (const Case& c : {Case{QEvent::None, QColor(23, 142, 240)}, Case{QEvent::Enter, QColor(61, 167, 255)},
                          Case{QEvent::Leave, QColor(23, 142, 240)}}) {
        SCOPED_TRACE(c.event);
        if (c.event != QEvent::None) {
            QEvent event(c.event);
            QApplication::sendEvent(&button, &event);
        }
        const QImage image = Painted(button);
        EXPECT_TRUE(HasColourNear(image, QRect(20, 25, 10, 10), c.fill, 3));
        // Icon at x = 300 - 140, vertically centred; white text from 170 to 295.
        EXPECT_TRUE(HasColourNear(image, QRect(160, 18, 24, 24), QColor(255, 255, 255), 5)) << "phone icon";
        EXPECT_TRUE(HasColourNear(image, QRect(175, 15, 115, 30), QColor(255, 255, 255), 5)) << "text";
        EXPECT_FALSE(HasColourNear(image, QRect(20, 5, 120, 50), QColor(255, 255, 255), 5)) << "nothing at the left";
    }
}

}  // namespace
