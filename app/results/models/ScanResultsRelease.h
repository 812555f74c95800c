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

// Before any thread starts: the threads of a scan come and go with it, and
// with a heap arena each the memory one scan freed stayed spread over arenas
// the next scan's threads did not take, some 20 MiB more each time. Two
// arenas: the window's thread and the engine's.
void ShareHeapArenas();
