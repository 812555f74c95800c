// The dropped-signal check (DroppedSignalCheck.cpp), which this program links
// like every test program with Qt: a queued signal whose argument type Qt was
// never told of fails the case that sent it, whether it crossed threads or
// was queued on its own thread; one of a registered type arrives and fails
// nothing. A signal spy that cannot record an argument fails the case too.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaType>
#include <QObject>
#include <QSignalSpy>

#include <string>
#include <thread>
#include <vector>

namespace {

// Qt is never told of this type.
struct tagUnregistered {
    int value = 0;
};

struct tagRegistered {
    int value = 0;
};

}  // namespace

Q_DECLARE_METATYPE(tagRegistered)

namespace {

class CSender : public QObject {
    Q_OBJECT
signals:
    void signalUnregistered(tagUnregistered value);
    void signalRegistered(tagRegistered value);
};

// What became of one signal: the failures the check added, and whether the
// receiver on the main thread got it.
struct tagSent {
    std::vector<std::string> failures;
    bool delivered = false;
};

// Sends one signal to an object of the main thread, from a worker thread
// (queued because the threads differ) or from the main thread on a queued
// connection, and lets the main thread's events run.
tagSent SendOnce(bool registered, bool fromWorker)
{
    CSender sender;
    QObject receiver;
    tagSent sent;
    const Qt::ConnectionType type = fromWorker ? Qt::AutoConnection : Qt::QueuedConnection;
    QObject::connect(
        &sender, &CSender::signalUnregistered, &receiver, [&sent](tagUnregistered) { sent.delivered = true; }, type);
    QObject::connect(
        &sender, &CSender::signalRegistered, &receiver, [&sent](tagRegistered) { sent.delivered = true; }, type);
    const auto send = [&sender, registered] {
        if (registered)
            emit sender.signalRegistered(tagRegistered());
        else
            emit sender.signalUnregistered(tagUnregistered());
    };
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        if (fromWorker)
            std::thread(send).join();
        else
            send();
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < results.size(); ++i) sent.failures.push_back(results.GetTestPartResult(i).message());
    return sent;
}

TEST(DroppedSignalCheck, AQueuedSignalQtCannotCarryFailsTheCase)
{
    char name[] = "DroppedSignalCheckTest";
    char* argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication application(argc, argv);
    qRegisterMetaType<tagRegistered>();
    struct tagCase {
        const char* why;
        bool registered;
        bool fromWorker;
    };
    const tagCase kCases[] = {
        {"an unregistered type from another thread", false, true},
        {"an unregistered type queued on its own thread", false, false},
        {"a registered type from another thread", true, true},
        {"a registered type queued on its own thread", true, false},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const tagSent sent = SendOnce(c.registered, c.fromWorker);
        EXPECT_EQ(sent.delivered, c.registered);
        if (c.registered) {
            EXPECT_TRUE(sent.failures.empty()) << sent.failures.front();
            continue;
        }
        ASSERT_EQ(sent.failures.size(), 1u) << "the dropped signal failed no case";
        EXPECT_NE(sent.failures.front().find("Qt dropped a signal"), std::string::npos) << sent.failures.front();
        EXPECT_NE(sent.failures.front().find("tagUnregistered"), std::string::npos) << sent.failures.front();
    }
}

// The failures the check added while a spy was made on one of the signals.
std::vector<std::string> SpyOn(bool registered)
{
    CSender sender;
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        if (registered)
            QSignalSpy spy(&sender, &CSender::signalRegistered);
        else
            QSignalSpy spy(&sender, &CSender::signalUnregistered);
    }
    std::vector<std::string> failures;
    for (int i = 0; i < results.size(); ++i) failures.push_back(results.GetTestPartResult(i).message());
    return failures;
}

// The spy would record an invalid value that reads as the type's default, so
// a comparison of the recorded argument passes whatever was sent.
TEST(DroppedSignalCheck, ASpyThatCannotRecordAnArgumentFailsTheCase)
{
    qRegisterMetaType<tagRegistered>();
    const std::vector<std::string> unregistered = SpyOn(false);
    ASSERT_EQ(unregistered.size(), 1u) << "the spy that records nothing failed no case";
    EXPECT_NE(unregistered.front().find("tagUnregistered"), std::string::npos) << unregistered.front();
    const std::vector<std::string> registered = SpyOn(true);
    EXPECT_TRUE(registered.empty()) << registered.front();
}

}  // namespace

#include "DroppedSignalCheckTest.moc"
