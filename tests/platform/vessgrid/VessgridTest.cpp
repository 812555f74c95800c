/*
 * Tests the per-thread exception record and the logger. GetTarskException gives each thread its
 * own record until ReleaseTarskException drops it; the next call then returns a fresh record.
 * GetTarskLogger's logger is opened on a path, appending with 1 or starting afresh with 0, or on a
 * descriptor that Close then closes. SetLevel(0, 1) lets Write through and SetLevel(0, 0) drops
 * lines. The last test forks a child to show that logged lines reach the file before a kill.
 */
#include "vessgrid/vessgrid.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TestFolder.h"

namespace {

TEST(Vessgrid, RecordIsPerThreadAndRenewedAfterRelease)
{
    // Repeated calls on one thread return the same record.
    ITarskException* mine = GetTarskException();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine, GetTarskException());
    mine->SetException(5, "mine", 1, "m.cpp");
    ITarskException* theirs = nullptr;
    int theirCode = -1;
    // A new thread gets its own record with code 0, and releasing it there leaves this thread's
    // code 5 untouched.
    std::thread([&] {
        theirs = GetTarskException();
        theirCode = theirs->GetExceptionCode();
        ReleaseTarskException();
    }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirCode, 0);
    EXPECT_EQ(mine->GetExceptionCode(), 5);

    // After release the next call yields a record with code 0 and an empty message.
    ReleaseTarskException();
    ITarskException* fresh = GetTarskException();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetExceptionCode(), 0);
    EXPECT_STREQ(fresh->GetExceptionMsg(), "");
}

TEST(Vessgrid, LoggerWritesToTheFileItIsPointedAt)
{
    CTestFolder folder;
    std::string path = folder.File("recovery.log");
    ITarskLogger* logger = GetTarskLogger();
    ASSERT_TRUE(logger->Open(path.c_str(), 0));
    logger->SetLevel(0, 1);
    logger->Write(1, "scan started");
    // With the level at 0 the next line is dropped; the level is restored before Close.
    logger->SetLevel(0, 0);
    logger->Write(1, "not written");
    logger->SetLevel(0, 1);
    logger->Close();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("scan started"), std::string::npos);
    EXPECT_EQ(text.str().find("not written"), std::string::npos);
    // An empty path is refused.
    EXPECT_FALSE(logger->Open("", 0));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The logger may run as root: a log is its owner's alone, never reached
// through a link, and a named pipe at its name does not hold the caller.
TEST(Vessgrid, LoggerMakesPrivateFilesAndRefusesLinksAndPipes)
{
    CTestFolder folder;
    ITarskLogger* logger = GetTarskLogger();
    // A umask of 022 would let an ordinary create give 0644; the file must still come out 0600, so
    // the logger cannot rely on the umask.
    const mode_t oldMask = umask(022);
    const std::string path = folder.File("recovery.log");
    ASSERT_TRUE(logger->Open(path.c_str(), 0));
    logger->Close();
    umask(oldMask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const std::string victim = folder.Write("victim.conf", "kept");
    const std::string link = folder.File("link.log");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    // A symlink is refused both when appending and when starting afresh, and its target keeps its
    // text.
    EXPECT_FALSE(logger->Open(link.c_str(), 0));
    EXPECT_FALSE(logger->Open(link.c_str(), 1));
    EXPECT_EQ(ReadAll(victim), "kept");

    const std::string pipe = folder.File("pipe.log");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO for writing with no reader would block, so the logger must fail at once.
    EXPECT_FALSE(logger->Open(pipe.c_str(), 0)) << "no reader: refused at once";
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(logger->Open(pipe.c_str(), 1)) << "with a reader: no regular file";
    // A descriptor that is not a regular file is refused, as is -1.
    EXPECT_FALSE(logger->OpenDescriptor(open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)));
    close(reader);
    EXPECT_FALSE(logger->OpenDescriptor(-1));
}

TEST(Vessgrid, LoggerWritesToADescriptorItIsHanded)
{
    CTestFolder folder;
    const std::string path = folder.File("recovery.log");
    // O_EXCL makes sure the logger writes to a file created just now.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ITarskLogger* logger = GetTarskLogger();
    ASSERT_TRUE(logger->OpenDescriptor(fd));
    logger->SetLevel(0, 1);
    logger->Write(1, "scan started");
    logger->Close();
    EXPECT_NE(ReadAll(path).find("scan started"), std::string::npos);
    // F_GETFD fails on a closed descriptor, showing that Close also closed the one handed over.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "closed with the log";
}

TEST(Vessgrid, LoggerAppendsOrStartsAfresh)
{
    CTestFolder folder;
    const std::string path = folder.Write("recovery.log", "earlier\n");
    ITarskLogger* logger = GetTarskLogger();
    logger->SetLevel(0, 1);
    ASSERT_TRUE(logger->Open(path.c_str(), 1));
    logger->Write(1, "appended");
    logger->Close();
    EXPECT_EQ(ReadAll(path).rfind("earlier\n", 0), 0u) << "kept";
    EXPECT_NE(ReadAll(path).find("appended"), std::string::npos);
    ASSERT_TRUE(logger->Open(path.c_str(), 0));
    logger->Write(1, "fresh");
    logger->Close();
    EXPECT_EQ(ReadAll(path).find("earlier"), std::string::npos) << "emptied first";
    EXPECT_NE(ReadAll(path).find("fresh"), std::string::npos);
}

// A log must outlive the crash it explains: a child logs, says so, and is
// ended without any chance to tidy up; every line it logged is in the file,
// whole.
TEST(Vessgrid, LinesLoggedBeforeTheProcessIsKilledAreInTheFile)
{
    constexpr int kLines = 120;          // more than a stdio buffer holds
    constexpr int kReadyWaitMs = 20000;  // the child only logs and answers
    const std::string kLine = "copying file of the failed recovery, line ";
    // clang-format off
    const struct { const char* why; int signal; } kCases[] = {
        {"kill -9", SIGKILL},
        {"kill -TERM", SIGTERM},
        {"an abort", SIGABRT},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        const std::string path = folder.File("recovery.log");
        // The child writes one byte to ready once it has logged. Nothing is ever written to hold,
        // so the child's read returns 0 only when the parent closes its end or exits.
        int ready[2] = {-1, -1};
        int hold[2] = {-1, -1};
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            close(hold[1]);
            ITarskLogger* logger = GetTarskLogger();
            // The child leaves with _exit, so it never runs gtest's teardown or flushes stdio
            // buffers copied from the parent.
            if (!logger->Open(path.c_str(), 0)) _exit(1);
            logger->SetLevel(0, 1);
            for (int i = 0; i < kLines; ++i) logger->Write(1, (kLine + std::to_string(i)).c_str());
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            // Runs on until killed; ends alone if the test itself is gone.
            while (read(hold[0], &byte, 1) != 0) {}
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        // The parent waits up to 20 s for the ready byte. It kills and reaps the child even if
        // none came, and asserts only afterwards, so no child outlives a failed case.
        pollfd waitReady{ready[0], POLLIN, 0};
        const bool logged = poll(&waitReady, 1, kReadyWaitMs) == 1;
        EXPECT_TRUE(logged) << "the child never said it had logged";
        kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(ready[0]);
        close(hold[1]);
        ASSERT_TRUE(logged);
        // The child must have died of the chosen signal rather than exited on its own.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);
        std::istringstream text(ReadAll(path));
        int count = 0;
        // Each line must end with its own number, in order; a cut or missing line fails, and the
        // count must reach 120.
        for (std::string line; std::getline(text, line); ++count) {
            const std::string tail = kLine + std::to_string(count);
            ASSERT_GE(line.size(), tail.size()) << "line " << count << " cut: " << line;
            EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
        }
        EXPECT_EQ(count, kLines);
    }
}

}  // namespace
