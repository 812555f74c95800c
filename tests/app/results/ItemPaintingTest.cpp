// The delegates and the header of the result views over rows the test fills:
// what they draw, which presses they report, and the override cursor they
// push and pop in pairs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include "CListItemDelegate.h"
#include "CTableItemDelegate.h"
#include "CTableViewHeader.h"
#include "CTreeItemDelegate.h"
#include "QListModelCommon.h"

namespace {

// QRect::right() and bottom() are left + width - 1 and top + height - 1, so kTile's right edge is
// 137, kCell's bottom is 55, and kTreeItem's right and bottom are 269 and 45; the press cases
// below are offsets from these edges.
const QRect kTile(40, 30, 98, 122);
const QRect kCell(10, 20, 220, 36);
const QRect kTreeItem(10, 20, 260, 26);
const QColor kRed(255, 0, 0);

// One row of five cells, each holding its text in role 257 + column.
void FillRow(QStandardItemModel& model, const QStringList& texts, const QPixmap& picture = QPixmap())
{
    // clear() drops the earlier row and its columns, so each call leaves exactly one row and
    // index(0, column) always reaches the new items; setColumnCount(5) then restores the width
    // that clear() removed.
    model.clear();
    model.setColumnCount(5);
    QList<QStandardItem*> row;
    for (int column = 0; column < 5; ++column) {
        auto* item = new QStandardItem;
        // QStringList::value returns an empty string past the end, so a short list such as
        // {"a.txt"} fills column 0 and leaves the other four cells with empty text.
        item->setData(texts.value(column), QListModelCommon::kRoleName + column);
        item->setData(0, QListModelCommon::kRoleCheck);
        // With the default null pixmap no picture role is stored at all, rather than an empty
        // picture.
        if (!picture.isNull()) item->setData(picture, QListModelCommon::kRolePicture);
        row << item;
    }
    model.appendRow(row);
}

QStyleOptionViewItem OptionAt(const QRect& rect)
{
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = QStyle::State_Enabled;
    return option;
}

QImage Paint(const QStyledItemDelegate& delegate, const QRect& rect, const QModelIndex& index)
{
    // At 300 by 200 the canvas holds each of the three rects, the widest reaching x 269. The white
    // fill means two images differ only where the delegate drew, and no red comes from the
    // background.
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, OptionAt(rect), index);
    return image;
}

// The same text goes into all five columns, so any column can be painted and compared. Each call
// builds a new delegate, so no state from an earlier paint carries over.
QImage PaintCell(QStandardItemModel& model, int column, const QString& text)
{
    QStringList texts;
    for (int i = 0; i < 5; ++i) texts << text;
    FillRow(model, texts);
    CTableItemDelegate delegate;
    return Paint(delegate, kCell, model.index(0, column));
}

// Sends the event to the delegate as a view would for the item at rect.
void Send(QAbstractItemDelegate& delegate, QEvent::Type type, const QPoint& at, QAbstractItemModel& model,
          const QModelIndex& index, const QRect& rect)
{
    // Even moves carry the left button as pressed, so the delegate sees every move, press and
    // leave with the left button down.
    QMouseEvent event(type, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // editorEvent is called directly, with no view, so the option carries only the rect and the
    // enabled state.
    delegate.editorEvent(&event, &model, OptionAt(rect), index);
}

QPixmap Solid(int width, int height)
{
    QPixmap picture(width, height);
    picture.fill(kRed);
    return picture;
}

bool IsRed(const QImage& image, int x, int y)
{
    // The thresholds allow a few levels of blending error. Antialiased edge pixels mixed with the
    // white background fail them, which is how a rounded corner reads as not red.
    const QColor c = image.pixelColor(x, y);
    return c.red() > 240 && c.green() < 15 && c.blue() < 15;
}

// The smallest rectangle holding every red pixel.
QRect RedBounds(const QImage& image)
{
    // A default QRect is null, and |= with a null rect yields the other rect, so the first red
    // pixel starts the bounds. An image with no red gives back a null rect.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsRed(image, x, y)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A shown table of five sections 120 pixels wide under the header.
struct HeaderTable {
    // Members initialise in declaration order, so table exists before header is parented to it.
    // They are destroyed in reverse: the table, which owns the header, goes before the model it
    // shows.
    HeaderTable() : model(1, 5), header(new CTableViewHeader(Qt::Horizontal, &table))
    {
        table.setHorizontalHeader(header);
        table.setModel(&model);
        table.resize(800, 300);
        // Sizing comes after setModel, once the header has the model's five sections. After
        // resizing, each section's right edge lies at its viewport position + 119.
        for (int section = 0; section < 5; ++section) header->resizeSection(section, 120);
        // Showing the table lays it out, so sectionViewportPosition gives real positions and mouse
        // events sent to the viewport are handled.
        table.show();
    }
    QStandardItemModel model;
    QTableView table;
    CTableViewHeader* header;
};

// Hiding a tip takes effect after a short delay.
bool ToolTipHidden()
{
    // The loop polls every 50 ms for at most 2000 ms, about 40 waits, and stops early once the tip
    // is gone. A tip still visible after that counts as not hidden.
    for (int waited = 0; QToolTip::isVisible() && waited < 2000; waited += 50) QTest::qWait(50);
    return !QToolTip::isVisible();
}

}  // namespace

TEST(ItemPaintingTest, RecycleBinFolderReadsAsRecycleBinInEveryColumnAndInTheTree)
{
    QStandardItemModel model;
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        // PaintCell refills the model on every call, so each image shows only its own text in this
        // column.
        const QImage mapped = PaintCell(model, column, "$recycle.bin");
        EXPECT_EQ(mapped, PaintCell(model, column, QString::fromUtf8("回收站")));
        // A name with an extra character draws differently, so only the exact name is mapped.
        EXPECT_NE(mapped, PaintCell(model, column, "$recycle.bin2"));
    }
    CTreeItemDelegate tree;
    QStandardItemModel treeModel;
    // The tree is given the mixed-case spelling, while the table cases use lowercase.
    auto* item = new QStandardItem("$Recycle.Bin");
    treeModel.appendRow(item);
    const QImage mapped = Paint(tree, kTreeItem, item->index());
    item->setText(QString::fromUtf8("回收站"));
    EXPECT_EQ(mapped, Paint(tree, kTreeItem, item->index()));
    // Without the leading "$" the name is drawn as it stands, so it differs from the mapped image.
    item->setText("Recycle.Bin");
    EXPECT_NE(mapped, Paint(tree, kTreeItem, item->index()));
}

TEST(ItemPaintingTest, MissingDateShowsSixDashesAndNoToolTip)
{
    QStandardItemModel model;
    EXPECT_EQ(PaintCell(model, 3, "1900-0-0 0:0:0"), PaintCell(model, 3, QString::fromUtf8("——————")));
    CTableItemDelegate delegate;
    // A tip is already showing, so the check proves that a move over a missing date hides an
    // existing tip, not merely that none appears. Whichever PaintCell above ran last, column 3
    // holds a form of the missing date.
    QToolTip::showText(QPoint(5, 5), "left over");
    Send(delegate, QEvent::MouseMove, kCell.center(), model, model.index(0, 3), kCell);
    EXPECT_TRUE(ToolTipHidden());

    FillRow(model, {"a.txt", "txt", "1 KB", "2024-01-02 03:04:05", "/a"});
    Send(delegate, QEvent::MouseMove, kCell.center(), model, model.index(0, 3), kCell);
    // Over a real date, the tip shows the cell's own text.
    EXPECT_EQ(QToolTip::text(), "2024-01-02 03:04:05");
    // The margin of 10 pixels shows no tip.
    Send(delegate, QEvent::MouseMove, kCell.topLeft() + QPoint(5, 5), model, model.index(0, 3), kCell);
    EXPECT_TRUE(ToolTipHidden());
}

TEST(ItemPaintingTest, PressesEmitOnlyInsideTheirAreas)
{
    struct PressCase {
        const char* why;
        QPoint at;
        bool check;
    };
    QStandardItemModel model;
    FillRow(model, {"a.txt"});
    const int l = kTile.left(), t = kTile.top(), r = kTile.right();
    // With right edge 137 and top 30, the reported area runs from x 103 to 122 and from y 31 to
    // 50. Cases at x 102 and 123 fall just outside it, and x 125 on the drawn box is also outside.
    const PressCase kTileCases[] = {
        {"on the drawn box, outside the area", {r - 12, t + 5}, false},
        {"top left of the area", {r - 34, t + 1}, true},
        {"bottom right of the area", {r - 15, t + 20}, true},
        {"right of the area", {r - 14, t + 10}, false},
        {"left of the area", {r - 35, t + 10}, false},
        {"on the picture", {l + 40, t + 40}, false},
    };
    CListItemDelegate tile;
    QSignalSpy tileSpy(&tile, &CListItemDelegate::signalIconCheckStatus);
    for (const PressCase& c : kTileCases) {
        SCOPED_TRACE(c.why);
        // Clearing before each press makes the count reflect that press alone.
        tileSpy.clear();
        Send(tile, QEvent::MouseButtonPress, c.at, model, model.index(0, 0), kTile);
        EXPECT_EQ(tileSpy.count(), c.check ? 1 : 0);
    }

    const int cl = kCell.left(), cb = kCell.bottom();
    struct CellCase {
        const char* why;
        int column;
        QPoint at;
        bool check;
    };
    // With left 10 and bottom 55, the box spans x 10 to 34 and y 33 to 57. That reaches two pixels
    // below the cell, while y 32 and x 35 already miss it. Column 1 reports no press at all.
    const CellCase kCellCases[] = {
        {"box, top left", 0, {cl, cb - 22}, true},
        {"box, bottom right", 0, {cl + 24, cb + 2}, true},
        {"name", 0, {cl + 25, cb - 10}, false},
        {"above the box", 0, {cl + 10, cb - 23}, false},
        {"same place in the type column", 1, {cl + 10, cb - 10}, false},
    };
    CTableItemDelegate cell;
    QSignalSpy cellSpy(&cell, &CTableItemDelegate::signalItemCheckStatus);
    for (const CellCase& c : kCellCases) {
        SCOPED_TRACE(c.why);
        cellSpy.clear();
        Send(cell, QEvent::MouseButtonPress, c.at, model, model.index(0, c.column), kCell);
        EXPECT_EQ(cellSpy.count(), c.check ? 1 : 0);
    }

    // With left 10, bottom 45 and right 269, the box spans x 10 to 34 from y 22. The label spans x
    // 35 to 264 from y 26 to 45. Presses at x 265 or y 25 hit neither.
    const int tl = kTreeItem.left(), tb = kTreeItem.bottom(), tr = kTreeItem.right();
    struct TreeCase {
        const char* why;
        QPoint at;
        int check;
        int open;
    };
    // clang-format off
    const TreeCase kTreeCases[] = {
        {"box, top left", {tl, tb - 23}, 1, 0},
        {"box, right edge", {tl + 24, tb}, 1, 0},
        {"label, left edge", {tl + 25, tb - 19}, 0, 1},
        {"label, right edge", {tr - 5, tb}, 0, 1},
        {"right of the label", {tr - 4, tb - 10}, 0, 0},
        {"above the label", {tl + 60, tb - 20}, 0, 0},
    };
    // clang-format on
    CTreeItemDelegate tree;
    QStandardItemModel treeModel;
    treeModel.appendRow(new QStandardItem("Docs"));
    QSignalSpy checkSpy(&tree, &CTreeItemDelegate::signalCheckStatus);
    // Each press is checked on both spies, so a press on the box must not also open the item, nor
    // a press on the label check it.
    QSignalSpy openSpy(&tree, &CTreeItemDelegate::signalShowItemData);
    for (const TreeCase& c : kTreeCases) {
        SCOPED_TRACE(c.why);
        checkSpy.clear();
        openSpy.clear();
        Send(tree, QEvent::MouseButtonPress, c.at, treeModel, treeModel.index(0, 0), kTreeItem);
        EXPECT_EQ(checkSpy.count(), c.check);
        EXPECT_EQ(openSpy.count(), c.open);
    }
}

TEST(ItemPaintingTest, ThumbnailCornersFollowTheSidesThatFillTheFrame)
{
    // The frame is 88 by 88 from (left + 2, top).
    const QPoint frame = kTile.topLeft() + QPoint(2, 0);
    QStandardItemModel model;
    CListItemDelegate tile;

    // An 88 by 88 picture fills the whole frame, at (42, 30) to (129, 117). Its corners are
    // rounded away, yet the red bounds still cover the full frame because the edge midpoints stay
    // red.
    FillRow(model, {"full.png"}, Solid(88, 88));
    QImage image = Paint(tile, kTile, model.index(0, 0));
    EXPECT_FALSE(IsRed(image, frame.x(), frame.y())) << "rounded corner";
    EXPECT_FALSE(IsRed(image, frame.x() + 87, frame.y() + 87)) << "rounded corner";
    EXPECT_TRUE(IsRed(image, frame.x() + 3, frame.y() + 44));
    EXPECT_EQ(RedBounds(image), QRect(frame, QSize(88, 88)));

    // 88 by 40 fills only the width, so it is centred down by (88 - 40) / 2 = 24, spanning y 54 to
    // 93. Its corners stay square.
    FillRow(model, {"wide.png"}, Solid(88, 40));
    image = Paint(tile, kTile, model.index(0, 0));
    EXPECT_EQ(RedBounds(image), QRect(frame + QPoint(0, 24), QSize(88, 40)));
    EXPECT_TRUE(IsRed(image, frame.x(), frame.y() + 24)) << "square corner";
    EXPECT_TRUE(IsRed(image, frame.x() + 87, frame.y() + 63)) << "square corner";

    // Neither side fills the frame. (88 - 38) / 2 = 25 and (88 - 40) / 2 = 24 put the picture at
    // (70, 54) unscaled, and its top-left corner stays red.
    FillRow(model, {"icon.png"}, Solid(38, 40));
    image = Paint(tile, kTile, model.index(0, 0));
    // Unscaled, centred three pixels right of the middle.
    EXPECT_EQ(RedBounds(image), QRect(frame + QPoint(25 + 3, 24), QSize(38, 40)));
    EXPECT_TRUE(IsRed(image, frame.x() + 28, frame.y() + 24)) << "square corner";
}

TEST(ItemPaintingTest, HeaderSortsDescendingOnTheFirstPressAndAlternatesAcrossSections)
{
    HeaderTable shown;
    CTableViewHeader* header = shown.header;
    // Registering Qt::SortOrder lets the spy hold the order argument in the QVariants it records.
    qRegisterMetaType<Qt::SortOrder>();
    QSignalSpy spy(header, &CTableViewHeader::sigSortChanged);
    // Each press and release lands 30 pixels into the section at y 10. Positions come from
    // sectionViewportPosition, so they follow the header's actual layout.
    const auto press = [&](int section) {
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(section) + 30, 10));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(header->sectionViewportPosition(section) + 30, 10));
    };
    // A second press on the same section flips the order. A press on another section starts again
    // from descending instead of continuing the alternation.
    press(2);
    press(2);
    press(0);
    // Asserting the count first keeps spy.at(i) below within range.
    ASSERT_EQ(spy.count(), 3);
    const QList<QPair<int, Qt::SortOrder>> expected = {
        {2, Qt::DescendingOrder}, {2, Qt::AscendingOrder}, {0, Qt::DescendingOrder}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spy.at(i).at(0).toInt(), expected[i].first);
        EXPECT_EQ(spy.at(i).at(1).value<Qt::SortOrder>(), expected[i].second);
    }
}

TEST(ItemPaintingTest, OverrideCursorIsPushedOnceAndPoppedOnLeaving)
{
    // Starting with no override cursor means every null check below measures only this test's
    // pushes.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QStandardItemModel model;
    FillRow(model, {"a.txt"});
    CListItemDelegate tile;
    // At (117, 40) the point lies inside the reported area found above, x 103 to 122 and y 31 to
    // 50.
    const QPoint onBox(kTile.right() - 20, kTile.top() + 10);
    for (int move = 0; move < 5; ++move) Send(tile, QEvent::MouseMove, onBox, model, model.index(0, 0), kTile);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // Override cursors form a stack, so a single move off the box leaving none proves five moves
    // pushed only once.
    Send(tile, QEvent::MouseMove, kTile.center(), model, model.index(0, 0), kTile);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "five moves on the box, one restore";
    for (int move = 0; move < 3; ++move) Send(tile, QEvent::MouseMove, onBox, model, model.index(0, 0), kTile);
    // Three moves push the hand again. A press, not a move, must then also pop it.
    Send(tile, QEvent::MouseButtonPress, kTile.center(), model, model.index(0, 0), kTile);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "any other event restores";

    HeaderTable shown;
    CTableViewHeader* header = shown.header;
    // Each section is 120 pixels wide, so position + 119 is its last pixel. The first section's
    // edge gets no split cursor.
    const int edgeOfFirst = header->sectionViewportPosition(0) + 119;
    const int edgeOfSecond = header->sectionViewportPosition(1) + 119;
    QTest::mouseMove(header->viewport(), QPoint(edgeOfFirst, 10));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the first section's edge";
    for (int x : {edgeOfSecond - 1, edgeOfSecond, edgeOfSecond + 1}) {
        // These events are sent directly with no button held, one pixel either side of the second
        // section's edge and on it.
        QMouseEvent move(QEvent::MouseMove, QPoint(x, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << x;
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);
    }
    QEvent leave(QEvent::Leave);
    // Leave goes to the header itself rather than its viewport. A single Leave must pop what three
    // edge moves pushed.
    QApplication::sendEvent(header, &leave);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "three moves on the edge, one restore";
}
