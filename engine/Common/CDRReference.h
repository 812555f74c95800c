// Reference count of an engine object. A concrete class derives first from its
// own interface, then from this, so one count serves every base pointer.
#pragma once

#include <atomic>

#include "DataRecoveryCommon/IDRReference.h"

namespace NORV {

class CDRReference : public IDRReference {
public:
    CDRReference() = default;
    ~CDRReference() override = default;
    CDRReference(const CDRReference&) = delete;
    CDRReference& operator=(const CDRReference&) = delete;

    int AddRef() override;
    // Destroys the object, on the calling thread, when the count was 1 or less.
    // Returns the new count, 0 once the object is gone.
    int Release() override;
    int GetCount() override;
    void Free() override;

protected:
    // Runs on the destroying thread just before the destructors, while the
    // whole object still exists (a task waits here for its thread's body).
    virtual void BeforeDestroy() {}

private:
    void Destroy();

    // Atomic: objects are shared between the interface, task and scan threads.
    std::atomic<int> m_count{1};
};

}  // namespace NORV
