// The two searches over the path tree. Both walk depth first from a start
// folder (its files, then each sub-folder in order) with an explicit stack,
// append one result-list row per hit and leave the list's counters alone;
// the caller empties the list before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ProductAdapter/DRFileSearchRecords.h"

namespace NORV {

class CDRProductAdapter;
class IDRFileTypeMgr;

// Asked before every folder and file; true ends the walk.
using DRSearchStop = std::function<bool()>;

// Search by name, date and size. 0, or -1 when folder, tree, list or adapter is null.
int FindFiles(const tagFINDFILES_PARA_& criteria, void* folder, std::string path, ITreeCtrl* tree, IListCtrl* list,
              int rowLayout, CDRProductAdapter* adapter, const DRSearchStop& stop = nullptr);

// Filter search. 0, or -1 when folder, tree, list or adapter is null or the
// start folder has no file record.
int FindFilesNew(const tagFINDFILES_PARA_INNEW_& criteria, void* folder, std::string path, ITreeCtrl* tree,
                 IListCtrl* list, int rowLayout, CDRProductAdapter* adapter, const DRSearchStop& stop = nullptr);

// 1 when a is later than b, -1 when earlier, 0 when equal; year, month,
// day, hour, minute, second in turn.
int CompareTime(tagDRVTIME_ a, tagDRVTIME_ b);
int CompareTimeEx(tagDRVTIME_ a, tagDRVTIME b);

// A copy without trailing white space; the first character always stays.
std::string trimRight(const std::string& text);

// Category bits (0 to 7 of the filter flags) of a file type id: by the
// type's class in `types`, document classes by extension; "other types" for
// an unknown type or a null manager.
uint32_t FilterCategoryBits(unsigned long long typeId, IDRFileTypeMgr* types);

}  // namespace NORV
