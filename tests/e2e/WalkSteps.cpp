/*
 * Drives the application's widgets as a user would: widgets are found by type, object name or
 * model data, and acted on with QTest mouse events at fixed offsets. Disk tiles are matched
 * through the drive list model: RowReadsImage checks which image a row reads, and the scan
 * driver's partition info tells a whole disk from a partition. ClickLater defers its click through
 * Later, so a modal dialog the click opens does not block the walk's timer. The tree and table
 * helpers find an index first, then scroll to it before clicking inside its visual rectangle.
 */
#include "WalkSteps.h"

#include <QCursor>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "CBaseModeWidget.h"
#include "CDataReviewWidget.h"
#include "CDriveSelectWidget.h"
#include "CModeItemWidget.h"
#include "CModeSelectWidget.h"
#include "CSelectItemWidget.h"
#include "ImageDriveRow.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "QListModelCommon.h"
#include "Screenshot.h"
#include "WalkScript.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// Whether a drive row stands for the image (the walk's own when empty): the
// whole disk (kinds 0 and 1) or its partition at sector 2048.
bool IsImageRow(QListModelCommon& rows, int row, const QString& image, bool wholeDisk)
{
    // Rows out of range or without item data are refused before the driver is asked. An empty
    // image means the walk's offered one.
    if (row < 0 || row >= rows.GetItemCount() || !rows.GetItemData(row) ||
        !RowReadsImage(rows, row, image.isEmpty() ? OfferedImage() : image.toStdString()))
        return false;
    tagDiskPartitionInfo info{};
    GetScanDrive()->GetDiskPartitionInfo(rows.GetItemData(row), &info, false);
    const bool whole = info.kind == 0 || info.kind == 1;
    // A kind 0 or 1 row matches only when wholeDisk is true. Any other kind matches only when
    // wholeDisk is false and the partition starts at sector 2048.
    return whole == wholeDisk && (whole || info.startSector == 2048);
}

// Searches depth first in column 0, a node's children before its next sibling. The first label
// with the prefix wins.
QModelIndex FindBelow(const QAbstractItemModel& model, const QModelIndex& at, const QString& prefix)
{
    for (int row = 0; row < model.rowCount(at); ++row) {
        const QModelIndex child = model.index(row, 0, at);
        if (child.data().toString().startsWith(prefix)) return child;
        const QModelIndex found = FindBelow(model, child, prefix);
        if (found.isValid()) return found;
    }
    return QModelIndex();
}

}  // namespace

void Shot(QWidget* widget, const QString& walk, const QString& name)
{
    GrabScreenshot(widget, "e2e-" + walk + "-" + name);
}

QPushButton* CommonButton(QWidget& page, const QString& text)
{
    // Only visible buttons count, and the first that matches is returned.
    for (QPushButton* button : page.findChildren<QPushButton*>("commonBtn"))
        if (button->isVisible() && (text.isEmpty() || button->text() == text)) return button;
    return nullptr;
}

void ClickLater(QPushButton* button)
{
    // If the button is deleted before the deferred click runs, the click is skipped.
    QPointer<QPushButton> guarded(button);
    Later([guarded] {
        if (guarded) QTest::mouseClick(guarded, Qt::LeftButton);
    });
}

bool PressModeTile(CModeSelectWidget& home, int mode)
{
    for (CModeItemWidget* tile : home.findChildren<CModeItemWidget*>()) {
        if (tile->GetMode() != mode || !tile->isVisible()) continue;
        // The home page follows the pointer: it must stand on the tile.
        const QPoint global = tile->mapToGlobal(tile->rect().center());
        QCursor::setPos(global);
        QTest::qWait(50);
        // The press goes to the home page itself, at the tile's centre mapped into home's
        // coordinates.
        QTest::mousePress(&home, Qt::LeftButton, Qt::NoModifier, home.mapFromGlobal(global));
        return true;
    }
    return false;
}

CSelectItemWidget* DiskTile(CDriveSelectWidget& drive, bool wholeDisk, const QString& image)
{
    CBaseModeWidget* mode = drive.GetModePage();
    // Null until the mode page exists and has loaded, so callers poll.
    if (!mode || !mode->IsLoaded()) return nullptr;
    QListModelCommon* rows = mode->GetListModel();
    for (CSelectItemWidget* tile : mode->GetTiles())
        if (rows && IsImageRow(*rows, tile->GetItemIndex(), image, wholeDisk)) return tile;
    return nullptr;
}

bool PressDiskTile(CDriveSelectWidget& drive, bool wholeDisk, const QString& image)
{
    CSelectItemWidget* tile = DiskTile(drive, wholeDisk, image);
    if (!tile) return false;
    // Pressed 20 px inside the tile's top-left corner, not at its centre.
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    return true;
}

int WholeDiskRow(QListModelCommon& rows)
{
    for (int row = 0; row < rows.GetItemCount(); ++row)
        if (IsImageRow(rows, row, QString(), true)) return row;
    return -1;
}

QModelIndex TreeNode(QTreeView& tree, const QString& name)
{
    // The "(" makes "Docs" match "Docs(3Files)" but not "Docs2(1Files)".
    return tree.model() ? FindBelow(*tree.model(), QModelIndex(), name + "(") : QModelIndex();
}

void ClickTreeNode(QTreeView& tree, const QModelIndex& node, bool checkBox)
{
    tree.scrollTo(node);
    const QRect r = tree.visualRect(node);
    // Check box: 10 px in from the left and 10 px above the bottom. Label: 40 px in and 8 px above
    // the bottom.
    const QPoint at = checkBox ? QPoint(r.left() + 10, r.bottom() - 10) : QPoint(r.left() + 40, r.bottom() - 8);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

int TableRow(QTableView& table, const std::function<bool(const QString&)>& matches)
{
    QAbstractItemModel* model = table.model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        if (matches(model->index(row, 0).data(QListModelCommon::kRoleName).toString())) return row;
    return -1;
}

void ClickRowCheckBox(QTableView& table, int row)
{
    const QModelIndex index = table.model()->index(row, 0);
    table.scrollTo(index);
    const QRect cell = table.visualRect(index);
    // Clicked 12 px in from the left and 10 px above the bottom of the row's first cell.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 12, cell.bottom() - 10));
}

void ClickRow(QTableView& table, int row)
{
    const QModelIndex index = table.model()->index(row, 0);
    table.scrollTo(index);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, table.visualRect(index).center());
}

// Any visible QTreeView below results qualifies; null until one is shown.
QTreeView* PathTree(CDataReviewWidget& results) { return Shown<QTreeView>(results); }

// Found by object name whether shown or not, unlike PathTree.
QTableView* FileTable(CDataReviewWidget& results) { return results.findChild<QTableView*>("file_list_show"); }
