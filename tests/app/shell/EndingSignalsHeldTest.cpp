// The program's signal set-up seen from outside: a program started with it
// (EndingSignalsHolder) ends with 128 + the number of a signal sent to it
// within the seconds its window is given to take it, whatever its
// interface thread does meanwhile, and one it was started to ignore stays
// ignored.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CEndingSignals.h"
#include "Core/ChildProcess.h"
#include "DiskImageTools.h"
#include "TestFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sanitizer build starts slowly on a loaded machine.
constexpr std::chrono::seconds kReadyWithin{60};
// The five seconds a window is given to take a signal, and room to end.
constexpr std::chrono::milliseconds kEndsWithin{6500};
// Far past kEndsWithin: a holder still held then waited for the mount.
constexpr std::chrono::seconds kThawAfter{30};
constexpr uint64_t kVolumeBytes = 16ull * 1024 * 1024;

struct tagHeldCase {
    const char* name;
    bool heldOnTheMount;  // its interface thread looks through a link into a stopped mount
    bool hangUpIgnored;   // started as a background job is
    std::vector<int> sent;
};

bool AwaitFile(const std::string& path, std::chrono::seconds within)
{
    const auto until = Clock::now() + within;
    while (::access(path.c_str(), F_OK) != 0) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// clang-format off
const tagHeldCase kCases[] = {
    {"a window that answers", false, false, {SIGTERM}},
    {"a hang-up ignored from the start stays ignored", false, true, {SIGHUP, SIGTERM}},
    {"a window held in a look through a link into a stopped mount", true, false, {SIGTERM}},
};
// clang-format on

TEST(EndingSignalsHeld, ASignalSentEndsTheProgramWithItsStatusWithinSeconds)
{
    CKillableFuseMount mount(kVolumeBytes);
    CTestFolder folder;
    const std::string link = folder.File("desk");
    ASSERT_TRUE(mount.Path().empty() || ::symlink(mount.Path().c_str(), link.c_str()) == 0);
    for (const tagHeldCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.heldOnTheMount && mount.Path().empty()) GTEST_SKIP() << mount.Why();
        std::unique_ptr<CUnfreezeLate> thaws;
        if (c.heldOnTheMount) {
            ASSERT_TRUE(mount.Freeze(true));
            thaws = std::make_unique<CUnfreezeLate>(mount, kThawAfter);
        }
        const std::string ready = folder.File(std::string("ready-") + std::to_string(&c - kCases));
        std::vector<std::string> args = {BuiltProgram(TOLVAREC_ENDING_SIGNALS_HOLDER), ready};
        if (c.heldOnTheMount) args.push_back(link + "/held");
        BaseCore::CChildProcess holder;
        ASSERT_TRUE(holder.Start(args[0], args, false, c.hangUpIgnored));
        ASSERT_TRUE(AwaitFile(ready, kReadyWithin)) << "the holder never said it takes its signals";
        const auto sent = Clock::now();
        for (const int signal : c.sent) ASSERT_EQ(holder.Signal(signal), 0);
        const bool ended = holder.Wait(static_cast<unsigned>(kEndsWithin.count()));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        if (thaws) thaws->Done();
        if (c.heldOnTheMount) ASSERT_TRUE(mount.Freeze(false));
        if (!ended) holder.Terminate(0);
        ASSERT_TRUE(ended) << "the holder did not end within " << kEndsWithin.count() << " ms";
        EXPECT_LT(took, kEndsWithin);
        unsigned status = 0;
        ASSERT_TRUE(holder.GetExitCode(status));
        EXPECT_EQ(status, static_cast<unsigned>(CEndingSignals::kExitBase + c.sent.back()));
    }
}

}  // namespace
