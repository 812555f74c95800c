/*
 * Wraps each facade start in a new run handle, begun with the start's answer.
 */
#include "CEngineRuns.h"

std::unique_ptr<CEngineTask> CEngineRuns::Begin(eEngineTask task, bool started)
{
    std::unique_ptr<CEngineTask> run(new CEngineTask(task));
    run->Begin(started);
    return run;
}
