// Task kinds that the product adapter starts through a create function of
// their own: recovery (3), rename (6), search (10) and filter search (11).
// A kind installs itself with one row in the kind table of
// DRAdapterTaskKinds.cpp ({id, create function}); InstallEngine installs
// the table. SetTaskKindCreate replaces a single kind (tests use it). A kind
// without a create function starts nothing: StartTask answers null.
#pragma once

#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "ProductAdapter/DRAdapterRecords.h"

namespace NORV {

class CDRProductAdapter;

// Makes the kind's task for StartTask, which has already checked the record
// against the kind's shortest length; the task runs at once and comes with
// one reference (the adapter's slot). Null when it cannot be made.
using DRTaskKindCreate = IDRTaskCtrl* (*)(CDRProductAdapter* adapter, void* para, int len);

// Null removes the kind's function. Ids without a hooked kind are ignored.
void SetTaskKindCreate(NORV_TASK_ID id, DRTaskKindCreate create);
DRTaskKindCreate GetTaskKindCreate(NORV_TASK_ID id);

// Installs every row of the kind table.
void InstallTaskKindTable();

}  // namespace NORV
