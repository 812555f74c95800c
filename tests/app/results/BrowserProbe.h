// Reads the result browser's parts as the user sees them.
#pragma once

#include <QCheckBox>
#include <QListView>
#include <QTableView>
#include <QTreeView>

#include "CButtonUnderlineWidget.h"
#include "CIconTextButton.h"
#include "CTableViewHeader.h"
#include "CViewAnimationWidget.h"
#include "CViewTableNoDataWidget.h"
#include "CViewTreeNoDataWidget.h"
#include "CViewWidget.h"
#include "QTreeItemModelEx.h"

class CViewWidgetProbe {
public:
    static bool Loading(const CViewWidget& view) { return view.Loading(); }
    static QTreeView* TreeView(CViewWidget& view, int treeType) { return view.Tree(treeType)->treeView; }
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
