// The URL opener: which addresses it takes, whom it runs as (the invoking
// user's rules are BaseCore's), and what a recording opener receives.
#include "urlopen/UrlOpener.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "RecordingOpener.h"

namespace {

using namespace urlopen;

// Only http and https in any letter case, with something after "//", are taken. A blank, control
// character, DEL, leading blank, other scheme or option-like text is refused.
TEST(UrlOpenerTest, OnlyWebAddressesAreOpened)
{
    struct Row {
        const char* why;
        const char* url;
        bool accepted;
    };
    const Row rows[] = {
        {"https", "https://x.example/page?a=1", true},
        {"http", "http://x.example/", true},
        {"scheme in capitals", "HTTPS://x.example/", true},
        {"a local file", "file:///etc/shadow", false},
        {"script", "javascript:alert(1)", false},
        {"an option for the opener", "--help", false},
        {"scheme only", "https://", false},
        {"blank inside", "https://x.example/a b", false},
        {"line feed inside", "https://x.example/\n--x", false},
        {"delete character", "https://x.example/\x7f", false},
        {"leading blank", " https://x.example/", false},
        {"empty", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(IsWebUrl(row.url), row.accepted);
    }
}

// Folders are opened only by a file URL that names one that exists; a
// dated recovery folder's blank comes percent-encoded.
TEST(UrlOpenerTest, LocalFoldersAreOpenedByTheirFileUrl)
{
    CTestFolder folder;
    // A folder whose name holds a blank, to check that percent-encoded names are decoded before
    // the lookup.
    ASSERT_EQ(mkdir(folder.File("2026-01-02 03.04.05").c_str(), 0755), 0);
    const std::string file = folder.Write("plain.txt", "x");
    const std::string base = "file://" + folder.Path();
    struct Row {
        const char* why;
        std::string url;
        bool accepted;
    };
    // Accepted only when the decoded path names an existing directory. The blank must come as %20,
    // and an escape needs two hex digits. %00 is refused, the host part must be empty, and the
    // scheme must be lower case. %0A decodes to a line feed, which names no folder.
    const Row rows[] = {
        {"an existing folder", base, true},
        {"its blank encoded", base + "/2026-01-02%2003.04.05", true},
        {"lower-case escape", base + "/2026-01-02%2003.04.05/", true},
        {"its blank as it is", base + "/2026-01-02 03.04.05", false},
        {"a file, not a folder", "file://" + file, false},
        {"a missing folder", base + "/missing", false},
        {"an encoded NUL", base + "%00/x", false},
        {"a cut escape", base + "/2026-01-02%2", false},
        {"a bad escape", base + "/%zz", false},
        {"a host instead of a path", "file://host/tmp", false},
        {"no path", "file://", false},
        {"scheme in capitals", "FILE://" + folder.Path(), false},
        {"line feed encoded stays a name", base + "/%0A", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(IsLocalFolderUrl(row.url), row.accepted);
        // No URL in these rows counts as a web URL as well.
        EXPECT_FALSE(IsWebUrl(row.url));
    }
    CRecordingOpener opener;
    // Lines() is compared with the uid the opener ran as, then its argument count, 1, then the one
    // argument.
    opener.SetInvokingUser();
    const std::string dated = base + "/2026-01-02%2003.04.05";
    EXPECT_EQ(CUrlOpener(opener.Script()).Open(dated), eOpenResult::Started);
    // A file URL naming a plain file is refused and runs nothing, so Lines holds only the call for
    // the dated folder.
    EXPECT_EQ(CUrlOpener(opener.Script()).Open("file://" + file), eOpenResult::NotWebUrl);
    EXPECT_EQ(opener.Lines(), (std::vector<std::string>{std::to_string(opener.ExpectedUid()), "1", dated}));
}

TEST(UrlOpenerTest, OpenerGetsTheAddressAsItsOneArgument)
{
    CRecordingOpener opener;
    opener.SetInvokingUser();
    // Characters a shell would act on reach the opener as they are.
    const std::string url = "https://x.example/p?a=1&b=$(touch${IFS}x);c='d'|e";
    // Started means the opener was launched with the URL unchanged; the shell characters above did
    // nothing.
    EXPECT_EQ(CUrlOpener(opener.Script()).Open(url), eOpenResult::Started);
    EXPECT_EQ(opener.Lines(), (std::vector<std::string>{std::to_string(opener.ExpectedUid()), "1", url}));
}

TEST(UrlOpenerTest, EnvironmentNamesTheOpener)
{
    CRecordingOpener opener;
    opener.SetInvokingUser();
    // With no path given, CUrlOpener takes the opener from TOLVAREC_URL_OPENER; the variable is
    // unset again so later tests do not see it.
    setenv("TOLVAREC_URL_OPENER", opener.Script().c_str(), 1);
    EXPECT_EQ(CUrlOpener().Open("http://x.example/"), eOpenResult::Started);
    unsetenv("TOLVAREC_URL_OPENER");
    EXPECT_EQ(opener.Lines().size(), 3u);
}

TEST(UrlOpenerTest, RefusalsRunNothing)
{
    CRecordingOpener opener;
    opener.SetInvokingUser();
    EXPECT_EQ(CUrlOpener(opener.Script()).Open("file:///etc/passwd"), eOpenResult::NotWebUrl);
    // A missing absolute path and a program name that cannot be found both give NoOpener.
    EXPECT_EQ(CUrlOpener("/no/such/opener").Open("https://x.example/"), eOpenResult::NoOpener);
    EXPECT_EQ(CUrlOpener("no-such-opener-program").Open("https://x.example/"), eOpenResult::NoOpener);
    // The user checks run only as root. With neither SUDO_UID nor PKEXEC_UID set there is no user
    // to run as. A PKEXEC_UID of 0 names root itself and is refused too.
    if (geteuid() == 0) {
        unsetenv("SUDO_UID");
        unsetenv("PKEXEC_UID");
        EXPECT_EQ(CUrlOpener(opener.Script()).Open("https://x.example/"), eOpenResult::NoUser);
        setenv("PKEXEC_UID", "0", 1);
        EXPECT_EQ(CUrlOpener(opener.Script()).Open("https://x.example/"), eOpenResult::NoUser);
        unsetenv("PKEXEC_UID");
    }
    // After every refusal the recording opener must have written nothing.
    EXPECT_TRUE(opener.Lines(0).empty());
}

// True once done() holds, polled for at most ten seconds.
bool WaitFor(const std::function<bool()>& done)
{
    // 1000 polls 10 ms apart; the final check after the loop catches a condition met during the
    // last sleep.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An opener the user of the named test folder can run, that writes its
// process id to "pid" (writable by that user) before running body.
std::string WriteOpener(const CTestFolder& folder, const std::string& body)
{
    // The folder is opened to others and the pid file made writable by all, so the opener still
    // works when Open runs it as another user.
    chmod(folder.Path().c_str(), 0755);
    chmod(folder.Write("pid", "").c_str(), 0666);
    // The script records $$, its own process id, before running body; "exec sleep" keeps that id,
    // so the id read back is the process to kill.
    const std::string script = folder.Write("opener", "#!/bin/sh\necho $$ > '" + folder.File("pid") + "'\n" + body);
    chmod(script.c_str(), 0755);
    return script;
}

// Nobody waits for the opener, so its failure goes to standard error.
TEST(UrlOpenerTest, FailingOpenerIsReported)
{
    CTestFolder folder;
    const std::string script = WriteOpener(folder, "exit 3\n");
    CRecordingOpener opener;
    opener.SetInvokingUser();
    const std::string told = folder.File("stderr");
    // Standard error is pointed at a file for the call and put back afterwards, so the opener's
    // status message can be read.
    const int saved = dup(2);
    const int capture = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(capture, 2);
    EXPECT_EQ(CUrlOpener(script).Open("https://x.example/"), eOpenResult::Started);
    // The message comes from a wait that runs after Open has returned, so it is polled for rather
    // than read at once.
    const bool noted = WaitFor([&] { return FileText(told).find("ended with status 3\n") != std::string::npos; });
    dup2(saved, 2);
    close(saved);
    close(capture);
    EXPECT_TRUE(noted) << FileText(told);
}

// A browser started in the foreground keeps its opener running; the caller
// (the interface thread) gets on at once, and the opener's end is collected
// all the same, leaving no zombie.
TEST(UrlOpenerTest, OpenerThatDoesNotEndDoesNotHoldTheCaller)
{
    CTestFolder folder;
    const std::string script = WriteOpener(folder, "exec sleep 600\n");
    CRecordingOpener opener;
    opener.SetInvokingUser();
    // Open runs on another thread so the test can tell whether it returns within three seconds
    // while the opener sleeps for 600.
    std::future<eOpenResult> opened =
        std::async(std::launch::async, [&] { return CUrlOpener(script).Open("https://x.example/"); });
    const bool returned = opened.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    ASSERT_TRUE(WaitFor([&] { return !FileText(folder.File("pid")).empty(); }));
    const pid_t pid = std::stoi(FileText(folder.File("pid")));
    ASSERT_GT(pid, 1);
    // The opener is killed before any check that could fail, so no failed case leaves it running.
    kill(pid, SIGKILL);
    EXPECT_TRUE(returned) << "Open waited for the opener to end";
    EXPECT_EQ(opened.get(), eOpenResult::Started);
    const std::string entry = "/proc/" + std::to_string(pid);
    // The /proc entry stays while the ended opener is a zombie and disappears only once something
    // has waited for it.
    EXPECT_TRUE(WaitFor([&] { return access(entry.c_str(), F_OK) != 0; })) << "the opener was never reaped";
}

}  // namespace
