// What a recovery or a preview takes from the results page: the view the
// selection was made in, the models that hold its check marks and whether it
// is that of the search results list. The room turns it into the facade's
// selection word and result views.
#pragma once

class QListModelCommon;
class QTreeItemModelEx;

struct tagExportSelection {
    int treeType = 0;
    QListModelCommon* list = nullptr;  // may be null
    QTreeItemModelEx* pathTree = nullptr;
    QTreeItemModelEx* fileTypeTree = nullptr;
    QTreeItemModelEx* deletedTree = nullptr;
    bool fromSearchList = false;
};
