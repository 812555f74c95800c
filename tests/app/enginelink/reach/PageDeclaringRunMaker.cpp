// A page that declares a maker of handles of its own, under the name the
// room's maker once had, to take a run over.
#include <memory>

#include "CEngineTask.h"

class CEngineRuns {
public:
    static std::unique_ptr<CEngineTask> Begin()
    {
        std::unique_ptr<CEngineTask> run(new CEngineTask(eEngineTask::Scan));
        run->Begin(true);
        return run;
    }
};
