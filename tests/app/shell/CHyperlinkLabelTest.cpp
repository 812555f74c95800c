/*
 * Checks the rich text and cursor that CHyperlinkLabel shows. Its text is an anchor whose colour,
 * decoration and pixel size depend on the style set and on whether the mouse is over it. Link
 * builds the expected HTML, so each check compares label.text() with it exactly. Tests that depend
 * on the program's colours construct CProgramStyleSheet first. The cursor tests check that every
 * enter, leave, hide and delete leaves the application's override-cursor stack as deep as it was.
 */
#include "CHyperlinkLabel.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <functional>
#include <memory>
#include <vector>

#include "Screenshot.h"
#include "WidgetEvents.h"

namespace {

// The colours the style sheet gives links.
const char kGrey[] = "#666666";
// The normal colour is kGrey and the hover colour is kBlue, as the default case expects.
const char kBlue[] = "#178ef0";

QString Link(const char* colour, const char* decoration, int pixels)
{
    // The decoration is pasted straight before font-family, so it must be empty or end in a
    // semicolon; Link(kGrey, "", 14) gives "color:#666666;font-family:...;font-size:14px;".
    return QString("<a style='color:%1;%2font-family:\"Microsoft YaHei\";font-size:%3px;' href='#'>链接</a>")
        .arg(colour, decoration, QString::number(pixels));
}

struct tagFormatCase {
    const char* why;
    std::function<void(CHyperlinkLabel&)> style;
    QString hover;
    QString normal;
};

TEST(CHyperlinkLabel, EachStyleGivesItsHoverAndNormalLink)
{
    // The table shows SetHideUnderlineStyle mapping sizes 1 to 4 onto 12, 14, 16 and 18 px, with 0
    // and 5 falling back to 10; a true second argument keeps the normal link grey, false makes it
    // blue as well.
    const char* none = "text-decoration:none;";
    // clang-format off
    const tagFormatCase cases[] = {
        {"default", [](CHyperlinkLabel&) {}, Link(kBlue, "", 14), Link(kGrey, "", 14)},
        {"small", [](CHyperlinkLabel& l) { l.SetSmallFontStyle(); }, Link(kBlue, "", 12), Link(kGrey, "", 12)},
        {"no underline, size 0 falls back to 10", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(0, true); },
         Link(kBlue, none, 10), Link(kGrey, none, 10)},
        {"no underline, size 1", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(1, true); },
         Link(kBlue, none, 12), Link(kGrey, none, 12)},
        {"no underline, size 2, blue", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(2, false); },
         Link(kBlue, none, 14), Link(kBlue, none, 14)},
        {"no underline, size 3", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(3, true); },
         Link(kBlue, none, 16), Link(kGrey, none, 16)},
        {"no underline, size 4, blue", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(4, false); },
         Link(kBlue, none, 18), Link(kBlue, none, 18)},
        {"no underline, size 5 falls back to 10", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(5, false); },
         Link(kBlue, none, 10), Link(kBlue, none, 10)},
    };
    // clang-format on
    CProgramStyleSheet sheet;
    for (const tagFormatCase& c : cases) {
        SCOPED_TRACE(c.why);
        CHyperlinkLabel label(nullptr);
        label.SetLinkText(QString::fromUtf8("链接"));
        // The style sheet is applied before the style is set; the set style shows only in the text
        // rebuilt by the enter and the leave.
        label.ensurePolished();
        c.style(label);
        SendEnter(&label);
        EXPECT_EQ(label.text(), c.hover);
        SendLeave(&label);
        EXPECT_EQ(label.text(), c.normal);
    }
}

TEST(CHyperlinkLabel, TheTextShowsInTheNormalFormatUntilHovered)
{
    CProgramStyleSheet sheet;
    CHyperlinkLabel label(nullptr);
    label.ensurePolished();
    label.SetLinkText(QString::fromUtf8("链接"));
    EXPECT_EQ(label.text(), Link(kGrey, "", 14));
    label.SetSmallFontStyle();
    EXPECT_EQ(label.text(), Link(kGrey, "", 14)) << "a new style shows at the next enter or leave";
    label.resize(60, 24);
    // Renders the label and expects the normal grey, within 12, somewhere in the image.
    const QImage image = GrabScreenshot(&label, "hyperlink_label");
    EXPECT_TRUE(HasColourNear(image, image.rect(), QColor(0x66, 0x66, 0x66), 12));
}

TEST(CHyperlinkLabel, TheStyleSheetGivesTheColoursAlsoToALinkShownBefore)
{
    CProgramStyleSheet sheet;
    CHyperlinkLabel empty(nullptr);
    empty.ensurePolished();
    // Once polished, the link and hover colours come from the style sheet even though the label
    // has no text yet.
    EXPECT_EQ(empty.LinkColor(), QColor(kGrey));
    EXPECT_EQ(empty.HoverColor(), QColor(kBlue));
    EXPECT_TRUE(empty.text().isEmpty()) << "no link shows before it has a text";
    CHyperlinkLabel early(nullptr);
    early.SetLinkText(QString::fromUtf8("链接"));  // as pages do, before the label is first shown
    early.ensurePolished();
    // A text set before polishing is rebuilt in the sheet's grey once the label is polished.
    EXPECT_EQ(early.text(), Link(kGrey, "", 14));
}

TEST(CHyperlinkLabel, HoveringShowsThePointingHandAndLeavingTheArrow)
{
    CHyperlinkLabel label(nullptr);
    // No override may be left by an earlier test, or the checks below would read a stacked cursor.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    SendEnter(&label);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    SendLeave(&label);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no override left: the arrow shows";
}

// Steps applied to one label in order; in every case Delete is the last step, since the label is
// null after it.
enum class eStep { Enter, Leave, Show, Hide, Delete };

TEST(CHyperlinkLabel, NoSequenceOfHoverHideAndDeleteChangesTheCursorDepth)
{
    const struct {
        const char* why;
        std::vector<eStep> steps;
    } cases[] = {
        {"enter twice, leave once", {eStep::Enter, eStep::Enter, eStep::Leave}},
        {"leave without enter", {eStep::Leave, eStep::Leave}},
        {"hidden while hovered", {eStep::Enter, eStep::Hide}},
        {"hidden, shown and hovered again", {eStep::Enter, eStep::Hide, eStep::Show, eStep::Enter, eStep::Leave}},
        {"deleted while hovered (its click replaced the page)", {eStep::Enter, eStep::Delete}},
        {"hidden then deleted", {eStep::Enter, eStep::Hide, eStep::Delete}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Someone else's override is below the label's; it must stay on top afterwards.
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // Held in a unique_ptr, so a Delete step can destroy the label partway through and the
        // reset below needs no check.
        auto label = std::make_unique<CHyperlinkLabel>(nullptr);
        label->show();
        for (eStep step : c.steps) {
            switch (step) {
            case eStep::Enter: SendEnter(label.get()); break;
            case eStep::Leave: SendLeave(label.get()); break;
            case eStep::Show: label->show(); break;
            case eStep::Hide: label->hide(); break;
            case eStep::Delete: label.reset(); break;
            }
        }
        // Deletes the label if no step did; resetting an already empty pointer does nothing.
        label.reset();
        // The wait cursor pushed before the label must be on top again, and restoring it must
        // empty the stack, so the label pushed and popped equally often.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace
