#include "CEndingSignals.h"

#include <gtest/gtest.h>

#include <signal.h>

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
// kill and Ctrl-C) reaches the event loop as its number and ends nothing
// by itself; one the program was started to ignore (nohup) stays ignored.
TEST(EndingSignals, EachReachesTheEventLoopAndAnIgnoredOneStaysIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    CEndingSignals* ending = CEndingSignals::Install(*QCoreApplication::instance());
    ASSERT_NE(ending, nullptr);
    EXPECT_EQ(CEndingSignals::Install(*QCoreApplication::instance()), ending) << "installed once";
    EXPECT_EQ(CEndingSignals::Current(), ending);
    struct sigaction hangUp {};
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &hangUp), 0);
    EXPECT_EQ(hangUp.sa_handler, SIG_IGN);

    QSignalSpy told(ending, &CEndingSignals::signalEnding);
    for (const tagEndingSignal& c : kEndingSignals) {
        if (c.signal == SIGHUP) continue;
        SCOPED_TRACE(c.why);
        told.clear();
        // The ignored one first: had it been caught, it would be told first.
        ASSERT_EQ(raise(SIGHUP), 0);
        ASSERT_EQ(raise(c.signal), 0);
        ASSERT_TRUE(QTest::qWaitFor([&told] { return !told.isEmpty(); }, kWaitMs)) << "no signal was told";
        EXPECT_EQ(told.takeFirst().at(0).toInt(), c.signal);
        EXPECT_TRUE(told.isEmpty());
    }
    sigaction(SIGHUP, &before, nullptr);
}

// An interface thread held in a call that does not return (a read of a disk
// that hangs) never reads the signal: the program still ends with the
// signal's status, at once rather than once the call returns. Run in a
// fresh program of its own, whose handlers this case installs first.
TEST(EndingSignalsDeathTest, AWindowHeldInACallStillEndsBySignal)
{
    // Far past the few seconds a signal waits to be taken.
    constexpr std::chrono::seconds kHeldFor{30};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CEndingSignals::Install(*QCoreApplication::instance());
            raise(SIGTERM);
            // As a read of a disk that hangs holds it, the event loop never runs.
            const auto until = std::chrono::steady_clock::now() + kHeldFor;
            while (std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(until - std::chrono::steady_clock::now());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(CEndingSignals::kExitBase + SIGTERM), "");
}
