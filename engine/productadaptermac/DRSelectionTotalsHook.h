// How the scan driver sizes the selection of a recovery: the totals of the
// checked files of a tree or of the list. InstallEngine installs the
// selection functions' totals; without any, a recovery starts with all totals 0.
#pragma once

#include "ProductAdapter/DRAdapterRecords.h"

namespace NORV {

// Adds the checked files to total, maximum and count, then sets largest to
// maximum; returns total.
using DRSelectionTotals = unsigned long long (*)(unsigned long long& largest, unsigned long long& total,
                                                 unsigned long long& maximum, unsigned int& count,
                                                 tagTreeListInfo views, E_TREE_TYPE type, int listMode, int rowLayout);

void SetSelectionTotals(DRSelectionTotals totals);
DRSelectionTotals GetSelectionTotals();

}  // namespace NORV
