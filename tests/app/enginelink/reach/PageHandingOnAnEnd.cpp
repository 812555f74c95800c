// A page that hands on a run's end itself, as if the run had ended.
#include "CEngineTask.h"

void EndRun(CEngineTask& run) { emit run.signalEnded(EngineProgress(), CEngineTask::eEnd::Finished); }
