// A call on a device that may never come back: a read of the disk being
// scanned or recovered, a write to the destination. A disk that hangs (a
// hung bridge, a stopped file-system daemon below a loop device) neither
// answers nor fails, so a wait for the work over it would never end. Every
// such call is kept here while it is under way; a page that would wait for
// a run ends it instead by leaving the calls that do not answer behind. A
// call that waited the bound and then returned by itself (a sleepy disk)
// is logged once a stall, with how long its disk was silent.
//
// A left call's thread never goes on past the call: once the call returns,
// the thread is parked for good. The thread returns into code that writes
// the run's records and the page's models, which the page frees once it
// moved on; parked, it writes nothing, so nothing it could write into needs
// to outlive the page. What the parked thread holds (its task, its stack's
// references) is never freed; a task whose thread is parked is never waited
// for (see CDRProductAdapter::LeaveTask).
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "blockio/CallUnderWay.h"

namespace NORV {

class CDRDeviceCall {
public:
    // Shared by the calls on one device: set once a call on it was left, so
    // that no later call waits on it again.
    using Unanswered = std::shared_ptr<std::atomic<bool>>;

    // A call with a device flag reads the source, named `name` for the
    // user; one without writes the destination.
    explicit CDRDeviceCall(Unanswered device = nullptr, std::string name = std::string());
    // Which side of a recovery a call is on.
    enum class eSide { kSource, kDestination };
    // A call on either side whose device's calls share `device`: a
    // destination has a flag of its own too, set once a change to it was left.
    CDRDeviceCall(eSide side, Unanswered device, std::string name = std::string());
    // Parks the thread for good when the call was left meanwhile.
    ~CDRDeviceCall();
    CDRDeviceCall(const CDRDeviceCall&) = delete;
    CDRDeviceCall& operator=(const CDRDeviceCall&) = delete;

    // Parks the thread for good when a call of its own, still under way
    // around this point, was left: work that goes on past a read would
    // otherwise start what its caller no longer waits for.
    static void ParkIfLeft();

    // A call under way for longer than this does not answer: work that
    // waits on it is left rather than waited for. A read of a busy disk that
    // answers takes well under a second.
    static constexpr std::chrono::seconds kNoAnswer{3};
    // The bound in force: kNoAnswer, unless tests that hang a disk on
    // purpose set a shorter one.
    static std::chrono::milliseconds NoAnswerBound();
    static void SetNoAnswerBound(std::chrono::milliseconds bound);

    // How long the oldest call under way has waited; zero without one. Only
    // calls not left yet count unless withLeft.
    static std::chrono::milliseconds LongestWait(bool withLeft = false);
    // Whether the run on thread `run`, asked to end at `asked`, waits on a
    // disk that does not answer: a call of its own not left yet waited the
    // bound, or the run has not ended a bound after the ask while a call
    // left earlier (by another run) hangs on the device the run reads. The
    // calls of other runs, on other disks, never count.
    static bool NoAnswer(pthread_t run, std::chrono::steady_clock::time_point asked);
    // The earliest time NoAnswer(run, asked) can turn true by the calls under
    // way now; a call that begins later waits the bound from then on. A wait
    // for the run's end looks again then, and not before.
    static std::chrono::steady_clock::time_point NoAnswerDue(pthread_t run,
                                                             std::chrono::steady_clock::time_point asked);
    // The call of the run on thread `run`, not left yet, that has waited
    // longest, for telling the user which disk does not answer; nothing
    // without one.
    struct tagWaiting {
        uint64_t id = 0;      // tells one call from the next of the same run
        bool source = false;  // a read of the source, else a write to the destination
        std::string name;     // the source disk's name; empty for the destination
        std::chrono::milliseconds waited{0};
    };
    static std::optional<tagWaiting> LongestWaiting(pthread_t run);
    // Leaves the calls under way of the run on thread `run`, which is let
    // go, and marks their devices unanswered; how many it left. The log
    // says which it left. Calls of other runs, on other disks, go on.
    static unsigned LeaveUnanswered(pthread_t run);
    // Runs work on a thread of its own and waits for it while the calls it
    // makes answer; false when one did not (it is left, and the thread goes
    // no further). For work on a thread that must not wait on a disk: the
    // work holds what it uses (copies, references), never the caller's.
    static bool RunAnswering(std::function<void()> work);

private:
    uint64_t m_id;
    std::optional<blockio::CallUnderWay> m_underWay;
};

}  // namespace NORV
