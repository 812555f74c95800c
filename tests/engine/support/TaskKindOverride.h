// Replaces the create function of one task kind for the life of the guard.
#pragma once

#include "ProductAdapter/DRAdapterTaskKinds.h"
#include "SlotOverride.h"

class CTaskKindOverride : public CSlotOverride<NORV::DRTaskKindCreate> {
public:
    CTaskKindOverride(NORV::NORV_TASK_ID id, NORV::DRTaskKindCreate create)
        : CSlotOverride([id] { return NORV::GetTaskKindCreate(id); },
                        [id](NORV::DRTaskKindCreate kind) { NORV::SetTaskKindCreate(id, kind); }, create)
    {
    }
};
