// The check state drawn for a list row or tree item, brought into line with
// the state the engine keeps in its record (code 3 of the check calls).
#pragma once

#include "ProductAdapter/DRTreeListRecords.h"

// A drawn check clears when the record is unchecked; a record checked in full
// draws a check; a partly checked record leaves the drawing as it is.
inline int SyncedShownCheck(int shown, int recorded)
{
    if (shown == kItemChecked) return recorded == kItemUnchecked ? kItemUnchecked : shown;
    if (recorded == kItemChecked) return kItemChecked;
    if (shown != kItemUnchecked && recorded == kItemUnchecked) return kItemUnchecked;
    return shown;
}
