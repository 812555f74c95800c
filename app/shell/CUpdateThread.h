// One update check: asks the support host whether a newer version exists,
// fills the caller's latest-version record and history list and reports the
// outcome through the callback, on its own thread, once per run. Destroying
// the object cancels the check: it waits for the current pause or post to
// end, and the callback is not called.
#pragma once

#include <atomic>
#include <vector>

#include "CSupportExchange.h"
#include "UpdateInformation.h"
#include "VelmoraBasedThread.h"

class CUpdateThread : public VelmoraBased::CVelmoraBasedThread {
public:
    using Callback = void (*)(void* userData, bool updateRead);

    // The records must outlive this object. Starts at once; the first
    // request follows startDelayMs later.
    CUpdateThread(Callback callback, void* userData, UpdateInformation& latest,
                  std::vector<UpdateInformation*>& history, tagSupportPost post = ConfiguredSupportPost(100, 1000),
                  unsigned startDelayMs = 1000);
    ~CUpdateThread() override;

    // Throws the cancel text once the object is being destroyed.
    void QueryThreadState() const;

protected:
    int Execute() override;

private:
    bool Run();

    std::atomic<bool> m_bStop{false};
    UpdateInformation* m_pLatest;
    std::vector<UpdateInformation*>* m_pHistory;
    Callback m_pCallback;
    void* m_pUserData;
    CSupportExchange m_exchange;
    unsigned m_startDelayMs;
};
