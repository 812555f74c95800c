// Holding, releasing, waiting and the abandoned thread are the shared core's
// (tests/Common/Core/HeldThreadTest.cpp); here is what this library adds:
// the thread's exception record.
#include "TarskBased/TarskBasedThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

#include "FunctionThread.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"

namespace {

using CFunctionThread = ::CFunctionThread<TarskBased::CTarskBasedThread>;

// A body that returns normally gives its return value as the exit code and leaves the thread's
// record at code 0.
TEST(TarskBasedThread, ExitCodeAndFreshRecord)
{
    CFunctionThread thread([] { return 5; });
    thread.Resume();
    ASSERT_TRUE(thread.Wait(kTarskInfinite));
    unsigned code = 0;
    ASSERT_TRUE(thread.GetExitCode(code));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(thread.GetThreadException()->GetExceptionCode(), 0);
}

TEST(TarskBasedThread, ExceptionInBodyReachesTheCreatorAfterTheThreadEnds)
{
    CFunctionThread thread(
        []() -> int { throw CBaseException(TarskBased::kErrFileSystemCall, "file_read error", 99, "reader.cpp"); });
    thread.Resume();
    ASSERT_TRUE(thread.Wait(5000));
    unsigned code = 0;
    ASSERT_TRUE(thread.GetExitCode(code));
    // A body that throws ends with exit code -1, read back as unsigned and cast to compare.
    EXPECT_EQ(static_cast<int>(code), -1);
    // The thread's record keeps the thrown exception's code, message, file and line for the
    // creator to read after Wait.
    ITarskException* e = thread.GetThreadException();
    int line = 0;
    std::string file = e->GetExceptionSource(&line);
    EXPECT_EQ(e->GetExceptionCode(), TarskBased::kErrFileSystemCall);
    EXPECT_STREQ(e->GetExceptionMsg(), "file_read error");
    EXPECT_EQ(file, "reader.cpp");
    EXPECT_EQ(line, 99);
    // The creator's own record is untouched.
    EXPECT_NE(GetTarskException()->GetExceptionCode(), TarskBased::kErrFileSystemCall);
}

TEST(TarskBasedThread, AnyFailureOfTheBodyEndsWithMinusOne)
{
    // A standard exception keeps its what() text under kErrStdException; any other thrown value
    // becomes kErrGeneral with a fixed message.
    struct Case {
        const char* why;
        std::function<int()> body;
        int code;
        const char* message;
    } cases[] = {
        {"standard exception", []() -> int { throw std::runtime_error("disk gone"); }, TarskBased::kErrStdException,
         "disk gone"},
        {"anything else", []() -> int { throw 3; }, TarskBased::kErrGeneral, "Unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CFunctionThread thread(c.body);
        thread.Resume();
        ASSERT_TRUE(thread.Wait(5000));
        unsigned code = 0;
        ASSERT_TRUE(thread.GetExitCode(code));
        EXPECT_EQ(static_cast<int>(code), -1);
        EXPECT_EQ(thread.GetThreadException()->GetExceptionCode(), c.code);
        EXPECT_STREQ(thread.GetThreadException()->GetExceptionMsg(), c.message);
    }
}

// The main thread's record, set to 111, is not seen by the worker, which starts at 0, and the
// worker's 222 does not reach the main record; the main record is cleared at the end so later
// tests do not see 111.
TEST(TarskRecord, EachThreadHasItsOwnRecord)
{
    GetTarskException()->SetException(111, "main", 1, "main.cpp");
    // Atomic because the worker writes it and the main thread reads it after Wait.
    std::atomic<int> seenCode{-1};
    CFunctionThread thread([&] {
        seenCode = GetTarskException()->GetExceptionCode();
        GetTarskException()->SetException(222, "worker", 2, "worker.cpp");
        return 0;
    });
    thread.Resume();
    thread.Wait(kTarskInfinite);
    EXPECT_EQ(seenCode, 0);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), 111);
    EXPECT_EQ(thread.GetThreadException()->GetExceptionCode(), 222);
    GetTarskException()->Clear();
}

}  // namespace
