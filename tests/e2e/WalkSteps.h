// What a walk does on the application's pages: finds the page in view, the
// tile of a disk image, the nodes of the path tree and the rows of the file
// table, and clicks them as a user does.
#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <functional>

class CDataReviewWidget;
class CDriveSelectWidget;
class CModeSelectWidget;
class CSelectItemWidget;
class QListModelCommon;
class QPushButton;
class QTableView;
class QTreeView;

// The first widget of type T below root that is shown; null when none is.
template <class T>
T* Shown(QWidget& root)
{
    for (T* widget : root.template findChildren<T*>())
        if (widget->isVisible()) return widget;
    return nullptr;
}

// Saves a picture of widget as "<walk>-<name>" with the other screenshots.
void Shot(QWidget* widget, const QString& walk, const QString& name);

// The page's button styled "commonBtn" whose text is text (any when empty).
QPushButton* CommonButton(QWidget& page, const QString& text = QString());
void ClickLater(QPushButton* button);

// Presses the home page's tile of a recovery mode as the mouse does.
bool PressModeTile(CModeSelectWidget& home, int mode);

// Once the drive page has listed its drives, the tile of the disk image (the
// one the walk is offered when empty), found by the file its row reads: its
// whole disk, or its partition at sector 2048; null while there is none.
CSelectItemWidget* DiskTile(CDriveSelectWidget& drive, bool wholeDisk, const QString& image = QString());
// Presses that tile; false while there is none.
bool PressDiskTile(CDriveSelectWidget& drive, bool wholeDisk, const QString& image = QString());
// The row of rows that stands for the whole disk image the walk is offered; -1 when none does.
int WholeDiskRow(QListModelCommon& rows);

// The path tree's node labelled name ("Docs(3Files)"), searched depth first;
// invalid when none is.
QModelIndex TreeNode(QTreeView& tree, const QString& name);
// Clicks a node's check box, or its label, which opens it in the file table.
void ClickTreeNode(QTreeView& tree, const QModelIndex& node, bool checkBox);
// The file table's row whose name matches; -1 when none does.
int TableRow(QTableView& table, const std::function<bool(const QString&)>& matches);
void ClickRowCheckBox(QTableView& table, int row);
// Clicks a row of a table as the mouse does, on its first cell.
void ClickRow(QTableView& table, int row);

// The results page's path tree and file table, once shown.
QTreeView* PathTree(CDataReviewWidget& results);
QTableView* FileTable(CDataReviewWidget& results);
