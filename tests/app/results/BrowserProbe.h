// Reads the result browser's parts as the user sees them.
#pragma once

#include <QCheckBox>
#include <QListView>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "CButtonUnderlineWidget.h"
#include "CIconTextButton.h"
#include "CTableViewHeader.h"
#include "CViewAnimationWidget.h"
#include "CViewTableNoDataWidget.h"
#include "CViewTreeNoDataWidget.h"
#include "CViewWidget.h"
#include "QTreeItemModelEx.h"

// Static accessors that hand the tests the view's loading state and its tree, list and control
// widgets; the tree and tab accessors pick the part of view.Tree(treeType), the list accessors
// that of view.Current().
class CViewWidgetProbe {
public:
    static bool Loading(const CViewWidget& view) { return view.Loading(); }
    static QTreeView* TreeView(CViewWidget& view, int treeType) { return view.Tree(treeType)->treeView; }
    // The list the table shows; while a listing runs it remains the previous node's list and the
    // new one is PendingList.
    static QListModelCommon* CurrentList(CViewWidget& view) { return view.Current()->currentList; }
    static QListModelCommon* PendingList(CViewWidget& view) { return view.Current()->pendingList; }
    static QTableView* Table(const CViewWidget& view) { return view.m_table; }
    static QListView* Icons(const CViewWidget& view) { return view.m_iconView; }
    static CTableViewHeader* Header(const CViewWidget& view) { return view.m_header; }
    static QCheckBox* AllCheck(const CViewWidget& view) { return view.m_allCheck; }
    static CViewTreeNoDataWidget* TreePlaceholder(const CViewWidget& view) { return view.m_treeNoData; }
    static CViewTableNoDataWidget* ListPlaceholder(const CViewWidget& view) { return view.m_tableNoData; }
    static CButtonUnderlineWidget* Tab(CViewWidget& view, int treeType) { return view.Tree(treeType)->tabButton; }
    static CIconTextButton* IconModeButton(const CViewWidget& view) { return view.m_iconModeBtn; }
    static CIconTextButton* ListModeButton(const CViewWidget& view) { return view.m_listModeBtn; }
};

// The child of at whose label is name followed by its file count ("Pics(3Files)").
inline QModelIndex ChildNodeNamed(QAbstractItemModel* model, const QModelIndex& at, const QString& name)
{
    // Matching name plus "(" keeps "Pics" from matching a sibling such as "PicsOld(2Files)"; the
    // first match wins.
    for (int row = 0; row < model->rowCount(at); ++row)
        if (model->index(row, 0, at).data().toString().startsWith(name + "(")) return model->index(row, 0, at);
    // An invalid index when no child matches, so callers check isValid().
    return QModelIndex();
}

// Waits for the listing of the opened node; false when it has not ended in a minute.
inline bool WaitListingEnd(const CViewWidget& view)
{
    // qWait runs the event loop so the listing can finish; 6000 turns of at least 10 ms give at
    // least a minute.
    for (int waited = 0; CViewWidgetProbe::Loading(view) && waited < 60000; waited += 10) QTest::qWait(10);
    return !CViewWidgetProbe::Loading(view);
}
