// Base of every engine task: a thread that runs the concrete task's Execute
// once released, the state machine its loops read between steps, and the
// progress its caller polls. Every field is read and written under the task
// lock, so controls, getters and the task's own setters may come from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "Common/CDRReference.h"
#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "TarskBased/TarskBasedThread.h"

namespace NORV {

class CDRTaskCtrl : public TarskBased::CTarskBasedThread, public CDRReference, public IDRTaskCtrl {
public:
    CDRTaskCtrl() = default;
    ~CDRTaskCtrl() override;

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRTaskCtrlInterface".
    void* GetInterface(const char* name) override;

    bool ForceExitTask() override;
    bool StartTask() override;
    bool StopTask() override;
    bool PauseTask() override;
    bool ResumeTask() override;
    double GetProgress(TASK_PROGRESS_INFO* info) override;
    double SetProgress(const TASK_PROGRESS_INFO* info) override;
    // Once the thread has ended: failed (4) when the body threw or returned a
    // negative code, forced exit (6) as set, otherwise finished (3).
    int GetState() override;
    void* GetDataPtr(const char* name) override;
    int GetTaskStep() override;
    bool Wait(unsigned int milliseconds) override;

    virtual void SetTaskCount(unsigned long long count);
    virtual void SetTaskLeft(unsigned long long left);
    virtual void SetTaskResult0(unsigned long long value);
    virtual void SetTaskResult1(unsigned long long value);
    virtual void SetTaskStep(int step);
    virtual void SetTaskSubStep(int subStep);
    virtual void SetTaskErrorStat(int errorStat);
    virtual void SetTaskDescrible(const std::string& text);
    virtual void SetTaskStatDescrible(const std::string& text);
    virtual unsigned long long GetTaskCount();
    virtual unsigned long long GetTaskLeft();
    virtual unsigned long long GetTaskResult0();
    virtual unsigned long long GetTaskResult1();
    virtual int GetTaskSubStep();
    virtual int GetTaskErrorStat();
    virtual std::string GetTaskDescrible();
    virtual std::string GetTaskStatDescrible();

    // Called by the concrete task's Execute to publish its state. Running (1)
    // and waiting (7) do not replace a stop request (5) or forced exit (6).
    void SetState(int state);

protected:
    // Waits for a released thread's body to return before any member goes.
    void BeforeDestroy() override;

private:
    void ReleaseThread();
    double FractionDone() const;

    std::mutex m_taskLock;
    int m_state = kTaskIdle;
    unsigned long long m_count = 0;
    unsigned long long m_left = 0;
    unsigned long long m_result0 = 0;
    unsigned long long m_result1 = 0;
    int m_step = 0;
    int m_subStep = 0;
    int m_errorStat = 0;
    std::string m_desc;
    std::string m_statDesc;
    // Set once Execute may run: a never-released thread is not waited for.
    std::atomic<bool> m_threadReleased{false};
};

}  // namespace NORV
