/*
 * Holds one atomic create function per hooked task kind, found by the kind's position in
 * kHookedKinds. InstallTaskKindTable copies the kind table into those slots, and later
 * SetTaskKindCreate calls replace single slots.
 */
#include "ProductAdapter/DRAdapterTaskKinds.h"

#include <array>
#include <atomic>
#include <initializer_list>

#include "ProductAdapter/CDRFindFile.h"
#include "ProductAdapter/CDRFindFileNew.h"
#include "ProductAdapter/CDRRecoverFile.h"
#include "ProductAdapter/CDRRenameFile.h"

namespace NORV {

namespace {

struct tagTaskKindRow {
    NORV_TASK_ID id;
    DRTaskKindCreate create;
};

// The order here fixes the slots: an id's index in this array is its slot in g_create, and an id
// absent here has no slot.
constexpr std::array<NORV_TASK_ID, 4> kHookedKinds = {kTaskRecover, kTaskRename, kTaskFindFile, kTaskFindFileNew};

// The kind table: one row per kind whose task is built beside the adapter.
const std::initializer_list<tagTaskKindRow> kTaskKindRows = {
    {kTaskRename, &CreateRenameTask},
    {kTaskRecover, &CreateRecoverTask},
    {kTaskFindFile, &CreateFindFileTask},
    {kTaskFindFileNew, &CreateFindFileNewTask},
};

std::array<std::atomic<DRTaskKindCreate>, kHookedKinds.size()> g_create{};

int SlotOf(NORV_TASK_ID id)
{
    for (size_t i = 0; i < kHookedKinds.size(); ++i)
        if (kHookedKinds[i] == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

void SetTaskKindCreate(NORV_TASK_ID id, DRTaskKindCreate create)
{
    const int slot = SlotOf(id);
    // Ids without a slot are dropped, so a table row for an unhooked id would install nothing.
    if (slot >= 0) g_create[slot].store(create);
}

DRTaskKindCreate GetTaskKindCreate(NORV_TASK_ID id)
{
    const int slot = SlotOf(id);
    return slot >= 0 ? g_create[slot].load() : nullptr;
}

void InstallTaskKindTable()
{
    for (const tagTaskKindRow& row : kTaskKindRows) SetTaskKindCreate(row.id, row.create);
}

}  // namespace NORV
