// The home page's tile: its description paragraphs, text updates and the
// hover look with the pointing-hand cursor pushed and popped in pairs.
#include "CModeItemWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>

namespace {

// Mode 4 is read back through GetMode, and the single '#' in the content makes the description two
// paragraphs.
ModeItemInfo TileInfo()
{
    ModeItemInfo info;
    info.mode = 4;
    info.title = "标题";
    info.content = "一#二";
    return info;
}

// Finds a child label by object name and returns null when there is none, so callers pass only the
// names the tile creates.
QLabel* Label(const CModeItemWidget& tile, const char* name) { return tile.findChild<QLabel*>(name); }

void Send(QWidget* widget, QEvent::Type type)
{
    // sendEvent delivers the event synchronously, so the tile's enter or leave handling has
    // finished before the next check.
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

// How many override cursors are stacked; pops them all.
int PopOverrideCursors()
{
    int count = 0;
    // Each pass pops one cursor until none is left, so a tile that pushed more than it popped
    // gives a count above zero, and the next case starts with no cursor.
    for (; QGuiApplication::overrideCursor() != nullptr; ++count) QGuiApplication::restoreOverrideCursor();
    return count;
}

TEST(CModeItemWidgetTest, StrToHtmlAppendsOneParagraphPerPart)
{
    // Every part followed by a '#' opens with this tag, and the last part opens with a plain <p>:
    // "a#b#c" gives tight a, tight b, then plain c.
    const char* const tight = "<p style='line-height:40%;'>";
    struct Case {
        const char* why;
        QString before;
        QString text;
        QString expected;
    };
    // In the last case html already holds "<p>x</p>", and StrToHtml adds "<p>y</p>" after it
    // without clearing.
    const Case cases[] = {
        {"empty text", "", "", "<p></p>"},
        {"no #", "", "abc", "<p>abc</p>"},
        {"one #", "", "ab#cd", QString(tight) + "ab</p><p>cd</p>"},
        {"two #", "", "a#b#c", QString(tight) + "a</p>" + tight + "b</p><p>c</p>"},
        {"trailing # leaves an empty last paragraph", "", "a#", QString(tight) + "a</p><p></p>"},
        {"appends, never clears", "<p>x</p>", "y", "<p>x</p><p>y</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QString html = c.before;
        CModeItemWidget::StrToHtml(c.text, html);
        EXPECT_EQ(html, c.expected);
    }
}

TEST(CModeItemWidgetTest, UpdateItemTextReplacesTheTitleAndAppendsTheDescription)
{
    CModeItemWidget tile(nullptr, TileInfo());
    QString expected;
    CModeItemWidget::StrToHtml("一#二", expected);
    EXPECT_EQ(Label(tile, "modeItemDescription")->text(), expected);
    // Each update replaces the title but appends to the description, so expected grows from the
    // constructor's content by both new contents in call order.
    tile.UpdateItemText("甲", "第一");
    tile.UpdateItemText("乙", "第二#行");
    CModeItemWidget::StrToHtml("第一", expected);
    CModeItemWidget::StrToHtml("第二#行", expected);
    EXPECT_EQ(Label(tile, "modeItemTitle")->text(), "乙");
    EXPECT_EQ(Label(tile, "modeItemDescription")->text(), expected);
    EXPECT_EQ(tile.GetMode(), 4);
}

TEST(CModeItemWidgetTest, HoverShowsTheDescriptionWithThePointingHand)
{
    CModeItemWidget tile(nullptr, TileInfo());
    tile.show();
    QLabel* icon = Label(tile, "modeItemIcon");
    QLabel* description = Label(tile, "modeItemDescription");
    QLabel* title = Label(tile, "modeItemTitle");
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FALSE(description->isVisible());
    // m_style is a dynamic property the tile sets for its stylesheet; before any hover it holds
    // the normal value.
    EXPECT_EQ(title->property("m_style").toString(), "nameNormal");

    // Enter hides the icon, shows the description, switches the title style and pushes a
    // pointing-hand override cursor.
    Send(&tile, QEvent::Enter);
    EXPECT_FALSE(icon->isVisible());
    EXPECT_TRUE(description->isVisible());
    EXPECT_EQ(title->property("m_style").toString(), "nameHover");
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);

    Send(&tile, QEvent::Leave);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FALSE(description->isVisible());
    EXPECT_EQ(title->property("m_style").toString(), "nameNormal");
    // Leave pops the one cursor Enter pushed, so the count is zero.
    EXPECT_EQ(PopOverrideCursors(), 0);
}

TEST(CModeItemWidgetTest, OverrideCursorIsPushedAndPoppedInPairs)
{
    struct Case {
        const char* why;
        int enters;
        bool leave;
        bool hide;
        bool destroy;
    };
    // Two enters and one leave must still leave no cursor, so a hovered tile pushes at most once;
    // hiding or deleting a hovered tile must pop its cursor too.
    const Case cases[] = {
        {"enter, leave", 1, true, false, false},
        {"enter twice, leave once", 2, true, false, false},
        {"leave without enter", 0, true, false, false},
        {"the page is replaced while the tile is hovered", 1, false, true, false},
        {"the tile is deleted while hovered", 1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The tile is made on the heap so the destroy case can delete it before cursors are
        // counted, and the other cases only after.
        auto* tile = new CModeItemWidget(nullptr, TileInfo());
        tile->show();
        for (int i = 0; i < c.enters; ++i) Send(tile, QEvent::Enter);
        if (c.leave) Send(tile, QEvent::Leave);
        if (c.hide) {
            tile->hide();
            // The icon being visible to the hidden tile shows that hiding puts back the normal
            // look.
            EXPECT_TRUE(Label(*tile, "modeItemIcon")->isVisibleTo(tile)) << "hidden in the normal look";
        }
        if (c.destroy) delete tile;
        EXPECT_EQ(PopOverrideCursors(), 0);
        if (!c.destroy) delete tile;
    }
}

}  // namespace
