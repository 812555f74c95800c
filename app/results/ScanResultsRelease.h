// Letting a scan's results go when its page is left: the engine's scan
// first, then the rows and tree items that point into it.
#pragma once

#include <initializer_list>

class IListCtrl;
class QListModelCommon;
class QTreeItemModelEx;

// The drive lists are those the scan was chosen from; null models are passed
// over. The freed heap is handed back to the system: the results were most
// of it, and the allocator would otherwise keep it for the process's life.
void ReleaseScanResults(IListCtrl* firstList, IListCtrl* secondList, QListModelCommon* list,
                        std::initializer_list<QTreeItemModelEx*> trees);
