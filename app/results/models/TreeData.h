// What the result browser keeps for each of its three trees.
#pragma once

#include <QModelIndex>

class CButtonUnderlineWidget;
class QListModelCommon;
class QStandardItem;
class QTreeItemModelEx;
class QTreeView;

struct TreeData {
    CButtonUnderlineWidget* tabButton = nullptr;
    QTreeView* treeView = nullptr;
    QTreeItemModelEx* treeModel = nullptr;  // the results page's
    // The list the running listing fills; null while no load runs.
    QListModelCommon* pendingList = nullptr;
    // The list shown; null until the tree was first shown.
    QListModelCommon* currentList = nullptr;
    // The node whose contents were last asked for.
    QStandardItem* currentNode = nullptr;
    bool shown = false;
    int treeType = 0;
    unsigned long long fileCount = 0;
    unsigned long long totalSize = 0;
    // The node whose contents are shown or loading.
    QModelIndex currentIndex;
    bool tableMode = true;
};
