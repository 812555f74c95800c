// Timed locks, recursion and the event's waits are the shared core's
// (tests/Common/Core/RecursiveMutexTest.cpp, EventTest.cpp); here is what
// this library adds.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FailingCondInit.h"
#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "TarskBased/XEvent.h"
#include "TarskBased/XMutex.h"
#include "TarskRecord.h"

namespace {

TEST(CriticalSection, NullPointerIsRaisedAndScopedLockReleases)
{
    struct NullCase {
        const char* what;
        void (*call)();
    } cases[] = {
        {"delete", [] { delete_critical(nullptr); }},
        {"enter", [] { enter_critical(nullptr); }},
        {"leave", [] { leave_critical(nullptr); }},
        {"scoped", [] { CCriticalAutoLock lock(nullptr); }},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const CBaseException& e) {
            EXPECT_EQ(e.GetCode(), TarskBased::kErrBadPointer);
            EXPECT_STREQ(e.GetMsg(), "Bad pointer");
        }
    }

    void* cs = init_critical();
    {
        CCriticalAutoLock lock(cs);
    }
    bool got = false;
    std::thread other([&] {
        got = static_cast<CXMutex*>(cs)->Lock(0);
        if (got) leave_critical(cs);
    });
    other.join();
    EXPECT_TRUE(got);
    delete_critical(cs);
}

TEST(XEvent, FailedInitialisationIsRaisedWithTheSystemReason)
{
    CFailCondInit failing;
    // The call's name ends in ": " before the suffix, so two colons show.
    ExpectRaised([] { CXEvent event(false, false); }, TarskBased::kErrGeneral,
                 "pthread_cond_init: : errno: 12 Cannot allocate memory");
}

}  // namespace
