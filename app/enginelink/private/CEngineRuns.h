// How the room's start calls hand out the handle of the run they began:
// pages get handles only from those calls.
#pragma once

#include <memory>

#include "CEngineTask.h"

class CEngineRuns {
public:
    // The handle of the run a facade start has just begun; started is what
    // the start answered (whether the engine took the task).
    static std::unique_ptr<CEngineTask> Begin(eEngineTask task, bool started);
};
