/*
 * Paints CIconTextButton in each look and mouse state and checks the colours of the resulting
 * images. TextArea and IconArea work out from the fixed 120 by 32 size and a 14 px font where the
 * button is expected to draw its text and its icon. Paint resizes the button, sends an enter and a
 * press as the state needs, and grabs an image. The tests then compare exact pixels for fills and
 * use HasColourNear over those areas for text and icon colours. In the case tables, the absent
 * colour is the one another state uses, which tells the states apart.
 */
#include "CIconTextButton.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>

#include <string>
#include <utility>

#include "Screenshot.h"
#include "TestFolder.h"
#include "WidgetEvents.h"

namespace {

// Fill colours are compared with rgba() at single pixels, so they must match exactly; text colours
// are only looked for within a tolerance.
const QColor kAccent(23, 142, 240);
const QColor kHover(61, 167, 255);
const QColor kPressed(0, 110, 201);
const QColor kWhite(255, 255, 255);
const QColor kIdleGrey(152, 152, 152);
const QColor kTrailingGrey(102, 102, 102);
const QColor kPlain(76, 76, 76);
const QColor kDisabled(216, 216, 216);
const QString kText = QString::fromUtf8("返回");
const int kWidth = 120;
const int kHeight = 32;
// Icons are taken as square, 16 by 16.
const int kIconWidth = 16;  // common_icon_back.png

enum class eMouse { Idle, Hovered, Pressed };

// Where the button draws its text.
QRect TextArea(IconTextButtonType look)
{
    QFont font("Microsoft YaHei");
    font.setPixelSize(14);
    // Measured with the font the button is expected to use; with any other font the computed areas
    // drift from where the text is drawn.
    const int textWidth = QFontMetrics(font).horizontalAdvance(kText);
    if (look == ICON_TEXT_ROUNDED_TRAILING) return QRect(10, 4, textWidth, kHeight - 8);
    // The text is centred in the width left after the icon and shifted right by the icon plus 4:
    // for a text 28 px wide, 16 + 4 + (120 - 16 - 28) / 2 = 58, spanning rows 4 to 27.
    const int left = kIconWidth + 4 + (kWidth - kIconWidth - textWidth) / 2;
    return QRect(left, 4, textWidth, kHeight - 8);
}

// Where the button draws an icon of the back icon's size.
QRect IconArea(IconTextButtonType look)
{
    // The icon sits at x 10 in every look but the trailing one, where it follows the text's right
    // edge; vertically it spans rows 8 to 23, since 32 / 2 - 16 / 2 = 8.
    const int left = look == ICON_TEXT_ROUNDED_TRAILING ? TextArea(look).right() + 1 : 10;
    return QRect(left, kHeight / 2 - kIconWidth / 2, kIconWidth, kIconWidth);
}

QImage Paint(CIconTextButton& button, eMouse mouse, const QString& name)
{
    button.resize(kWidth, kHeight);
    if (mouse != eMouse::Idle) SendEnter(&button);
    // A pressed state is entered first, as a real press would be.
    if (mouse == eMouse::Pressed) SendLeftPress(&button);
    return GrabScreenshot(&button, name);
}

struct tagLookCase {
    const char* why;
    IconTextButtonType look;
    eMouse mouse;
    QColor fill;    // at the top right corner; invalid: not filled
    QColor text;    // found in the text
    QColor absent;  // not in the text; invalid: not checked
};

// Filled idle shows the hover fill and filled hovered shows the accent; trailing hovered and
// pressed leave the absent colour unchecked.
const tagLookCase kLookCases[] = {
    {"filled idle", ICON_TEXT_FILLED, eMouse::Idle, kHover, kWhite, kAccent},
    {"filled hovered", ICON_TEXT_FILLED, eMouse::Hovered, kAccent, kWhite, kHover},
    {"filled pressed", ICON_TEXT_FILLED, eMouse::Pressed, kPressed, kWhite, kAccent},
    {"outlined idle", ICON_TEXT_OUTLINED, eMouse::Idle, QColor(), kAccent, kHover},
    {"outlined hovered fills", ICON_TEXT_OUTLINED, eMouse::Hovered, kHover, kWhite, kPressed},
    {"outlined pressed", ICON_TEXT_OUTLINED, eMouse::Pressed, kPressed, kWhite, kHover},
    {"rounded idle is grey", ICON_TEXT_ROUNDED, eMouse::Idle, QColor(), kIdleGrey, kAccent},
    {"rounded hovered is blue", ICON_TEXT_ROUNDED, eMouse::Hovered, QColor(), kAccent, kIdleGrey},
    {"rounded pressed is blue", ICON_TEXT_ROUNDED, eMouse::Pressed, QColor(), kAccent, kIdleGrey},
    {"trailing idle text is dark grey", ICON_TEXT_ROUNDED_TRAILING, eMouse::Idle, QColor(), kTrailingGrey, kAccent},
    {"trailing hovered is blue", ICON_TEXT_ROUNDED_TRAILING, eMouse::Hovered, QColor(), kAccent, QColor()},
    {"trailing pressed is blue", ICON_TEXT_ROUNDED_TRAILING, eMouse::Pressed, QColor(), kAccent, QColor()},
};

TEST(CIconTextButton, EachLookPaintsItsColoursIdleHoveredAndPressed)
{
    // Numbers each grab, so the images of different cases get different names.
    int row = 0;
    for (const tagLookCase& c : kLookCases) {
        SCOPED_TRACE(c.why);
        CIconTextButton button(nullptr, c.look, kText, QString(), QString());
        const QImage image = Paint(button, c.mouse, QString("icon_text_button_%1").arg(row++));
        if (c.fill.isValid()) {
            // A pixel just inside the top right corner, where the fill is sampled.
            EXPECT_EQ(image.pixel(kWidth - 3, 3), c.fill.rgba());
        } else {
            // For looks without a fill, the middle of the right edge must not take the hover
            // colour.
            EXPECT_NE(image.pixel(kWidth - 3, kHeight / 2), kHover.rgba()) << "filled although not hovered";
        }
        EXPECT_TRUE(HasColourNear(image, TextArea(c.look), c.text, 6));
        if (c.absent.isValid()) {
            EXPECT_FALSE(HasColourNear(image, TextArea(c.look), c.absent, 6));
        }
    }
}

struct tagPlainCase {
    const char* why;
    bool hovered;
    bool enabled;
    bool current;
    QColor text;
};

TEST(CIconTextButton, PlainLookTakesHoverThenDisabledThenCurrent)
{
    // The rows give the precedence hover, then disabled, then current, then idle.
    const tagPlainCase cases[] = {
        {"idle", false, true, false, kPlain},
        {"current", false, true, true, kAccent},
        {"disabled wins over current", false, false, true, kDisabled},
        {"hover wins over disabled", true, false, false, kAccent},
    };
    for (const tagPlainCase& c : cases) {
        SCOPED_TRACE(c.why);
        CIconTextButton button(nullptr, ICON_TEXT_PLAIN, kText, QString(), QString());
        button.setEnabled(c.enabled);
        button.SetButtonCurrentShow(c.current);
        const QImage image = Paint(button, c.hovered ? eMouse::Hovered : eMouse::Idle, "icon_text_plain");
        EXPECT_TRUE(HasColourNear(image, TextArea(ICON_TEXT_PLAIN), c.text, 6));
    }
}

TEST(CIconTextButton, EachLookPutsItsIconBesideTheText)
{
    // Matched with zero tolerance, so only the icon's own pixels count.
    const QColor kMarker(255, 0, 255);
    CTestFolder folder;
    QPixmap marker(kIconWidth, kIconWidth);
    marker.fill(kMarker);
    const QString icon = QString::fromStdString(folder.File("marker.png"));
    // The icon is read back from a file path; the test stops if it cannot be saved.
    ASSERT_TRUE(marker.save(icon));
    const std::pair<const char*, IconTextButtonType> kLooks[] = {
        {"plain", ICON_TEXT_PLAIN},
        {"filled", ICON_TEXT_FILLED},
        {"outlined", ICON_TEXT_OUTLINED},
        {"rounded", ICON_TEXT_ROUNDED},
        {"trailing", ICON_TEXT_ROUNDED_TRAILING},
    };
    for (const auto& [name, look] : kLooks) {
        for (eMouse mouse : {eMouse::Idle, eMouse::Hovered}) {
            SCOPED_TRACE(std::string(name) + (mouse == eMouse::Idle ? " idle" : " hovered"));
            CIconTextButton button(nullptr, look, kText, icon, icon);
            const QImage image = Paint(button, mouse, QString("icon_text_marker_%1").arg(name));
            // Every look must draw the icon inside IconArea and none of it inside TextArea, in
            // both states.
            EXPECT_TRUE(HasColourNear(image, IconArea(look), kMarker, 0)) << "the icon is where its look puts it";
            EXPECT_FALSE(HasColourNear(image, TextArea(look), kMarker, 0)) << "the icon lies over the text";
        }
    }
}

TEST(CIconTextButton, EmptyIconsAndTextShowTheBackIconAndBack)
{
    const QString back = QCoreApplication::applicationDirPath() + "/Resources/common_icon_back.png";
    // The back icon is read from Resources beside the program; the test stops early without it.
    ASSERT_FALSE(QPixmap(back).isNull()) << "the back icon is copied beside the program";
    for (eMouse mouse : {eMouse::Idle, eMouse::Hovered}) {
        CIconTextButton defaults(nullptr, ICON_TEXT_PLAIN, QString(), QString(), QString());
        CIconTextButton explicitOnes(nullptr, ICON_TEXT_PLAIN, kText, back, back);
        // Empty text and icon paths must paint exactly as "返回" does with the back icon given
        // outright, idle and hovered.
        EXPECT_EQ(Paint(defaults, mouse, "icon_text_defaults"), Paint(explicitOnes, mouse, "icon_text_explicit"));
    }
}

TEST(CIconTextButton, LeavingAPressedButtonClearsThePressedLook)
{
    CIconTextButton button(nullptr, ICON_TEXT_FILLED, kText, QString(), QString());
    button.resize(kWidth, kHeight);
    SendEnter(&button);
    SendLeftPress(&button);
    SendLeave(&button);  // the mouse button is still down
    SendEnter(&button);
    // After leaving with the mouse button still down and entering again, the fill is the hovered
    // accent, not kPressed.
    EXPECT_EQ(GrabScreenshot(&button, "icon_text_left_pressed").pixel(kWidth - 3, 3), kAccent.rgba());
}

}  // namespace
