#include "CEndingSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <thread>
#include <vector>

#include "EndingSignals.h"

namespace {

constexpr int kWaitMs = 10000;

}  // namespace

// Each ending signal (Ctrl-\ and a user's timers and limits as well as
// kill and Ctrl-C), sent to the process as a whole, reaches the event loop
// as its number and ends nothing by itself.
TEST(EndingSignals, EachReachesTheEventLoop)
{
    CEndingSignals* ending = CEndingSignals::Install(*QCoreApplication::instance());
    ASSERT_NE(ending, nullptr);
    EXPECT_EQ(CEndingSignals::Install(*QCoreApplication::instance()), ending) << "installed once";
    EXPECT_EQ(CEndingSignals::Current(), ending);

    QSignalSpy told(ending, &CEndingSignals::signalEnding);
    for (const tagEndingSignal& c : kEndingSignals) {
        SCOPED_TRACE(c.why);
        told.clear();
        ASSERT_EQ(kill(getpid(), c.signal), 0);
        ASSERT_TRUE(QTest::qWaitFor([&told] { return !told.isEmpty(); }, kWaitMs)) << "no signal was told";
        EXPECT_EQ(told.takeFirst().at(0).toInt(), c.signal);
        EXPECT_TRUE(told.isEmpty());
    }
}

// An interface thread held in a call that does not return (a read of a disk
// that hangs) never reads the signal: the program still ends with the
// signal's status, at once rather than once the call returns. Run in a
// fresh program of its own, whose watcher this case installs first.
TEST(EndingSignalsDeathTest, AWindowHeldInACallStillEndsBySignal)
{
    // Far past the few seconds a signal waits to be taken.
    constexpr std::chrono::seconds kHeldFor{30};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CEndingSignals::Install(*QCoreApplication::instance());
            kill(getpid(), SIGTERM);
            // As a read of a disk that hangs holds it, the event loop never runs.
            const auto until = std::chrono::steady_clock::now() + kHeldFor;
            while (std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(until - std::chrono::steady_clock::now());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(CEndingSignals::kExitBase + SIGTERM), "");
}
