#include "CEndingSignals.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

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
