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

QString Link(const char* colour, const char* decoration, int pixels)
{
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
    const char* none = "text-decoration:none;";
    const tagFormatCase cases[] = {
        {"default", [](CHyperlinkLabel&) {}, Link("#178EF0", "", 14), Link("#666666", "", 14)},
        {"small", [](CHyperlinkLabel& l) { l.SetSmallFontStyle(); }, Link("#178EF0", "", 12), Link("#666666", "", 12)},
        {"no underline, size 0 falls back to 10", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(0, true); },
         Link("#178EF0", none, 10), Link("#666666", none, 10)},
        {"no underline, size 1", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(1, true); },
         Link("#178EF0", none, 12), Link("#666666", none, 12)},
        {"no underline, size 2, blue", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(2, false); },
         Link("#178EF0", none, 14), Link("#178EF0", none, 14)},
        {"no underline, size 3", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(3, true); },
         Link("#178EF0", none, 16), Link("#666666", none, 16)},
        {"no underline, size 4, blue", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(4, false); },
         Link("#178EF0", none, 18), Link("#178EF0", none, 18)},
        {"no underline, size 5 falls back to 10", [](CHyperlinkLabel& l) { l.SetHideUnderlineStyle(5, false); },
         Link("#178EF0", none, 10), Link("#178EF0", none, 10)},
    };
    for (const tagFormatCase& c : cases) {
        SCOPED_TRACE(c.why);
        CHyperlinkLabel label(nullptr);
        label.SetLinkText(QString::fromUtf8("链接"));
        c.style(label);
        SendEnter(&label);
        EXPECT_EQ(label.text(), c.hover);
        SendLeave(&label);
        EXPECT_EQ(label.text(), c.normal);
    }
}

TEST(CHyperlinkLabel, TheTextShowsInTheNormalFormatUntilHovered)
{
    CHyperlinkLabel label(nullptr);
    label.SetLinkText(QString::fromUtf8("链接"));
    EXPECT_EQ(label.text(), Link("#666666", "", 14));
    label.SetSmallFontStyle();
    EXPECT_EQ(label.text(), Link("#666666", "", 14)) << "a new style shows at the next enter or leave";
    label.resize(60, 24);
    const QImage image = GrabScreenshot(&label, "hyperlink_label");
    EXPECT_TRUE(HasColourNear(image, image.rect(), QColor(0x66, 0x66, 0x66), 12));
}

TEST(CHyperlinkLabel, HoveringShowsThePointingHandAndLeavingTheArrow)
{
    CHyperlinkLabel label(nullptr);
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    SendEnter(&label);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    SendLeave(&label);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no override left: the arrow shows";
}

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
        label.reset();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    }
}

}  // namespace
