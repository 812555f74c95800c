// A background task as its callers drive it: start, pause, resume, stop,
// force exit, and a progress record to poll.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

// Task states; the values are shared with every caller and the facade.
enum eTaskState : int {
    kTaskIdle = 0,  // created, thread not yet released
    kTaskRunning = 1,
    kTaskPaused = 2,
    kTaskFinished = 3,
    kTaskFailed = 4,
    kTaskStopRequested = 5,
    kTaskForcedExit = 6,
    kTaskWaiting = 7,  // nothing to do until another task produces input
};

// Progress exchanged whole with callers, who clear it before GetProgress.
struct TASK_PROGRESS_INFO {
    uint64_t count;
    uint64_t left;
    uint64_t result0;
    uint64_t result1;
    uint16_t step;
    uint16_t subStep;
    int32_t errorStat;
    char desc[256];
    char statDesc[256];
};
static_assert(offsetof(TASK_PROGRESS_INFO, step) == 32, "fields follow one another");
static_assert(offsetof(TASK_PROGRESS_INFO, desc) == 40, "fields follow one another");
static_assert(sizeof(TASK_PROGRESS_INFO) == 552, "fields follow one another");

class IDRTaskCtrl : public IDRUnknown {
public:
    // Each control operation returns true; a request that does not fit the
    // state is ignored.
    virtual bool ForceExitTask() = 0;
    virtual bool StartTask() = 0;
    virtual bool StopTask() = 0;
    virtual bool PauseTask() = 0;
    virtual bool ResumeTask() = 0;
    // Both return the fraction of the work done (0 to 1); 0 for a null record.
    virtual double GetProgress(TASK_PROGRESS_INFO* info) = 0;
    virtual double SetProgress(const TASK_PROGRESS_INFO* info) = 0;
    virtual int GetState() = 0;
    virtual void* GetDataPtr(const char* name) = 0;
    virtual int GetTaskStep() = 0;
    // True once the task's thread has ended; 0xFFFFFFFF waits without limit.
    virtual bool Wait(unsigned int milliseconds) = 0;
};

}  // namespace NORV
