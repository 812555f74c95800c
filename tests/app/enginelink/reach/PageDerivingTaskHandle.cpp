// A page that derives a handle of its own to take a run over.
#include "CEngineTask.h"

class CPageTask : public CEngineTask {
public:
    CPageTask() : CEngineTask(eEngineTask::Scan)
    {
        Begin([] { return true; });
    }
};

CPageTask* MakePageTask() { return new CPageTask; }
