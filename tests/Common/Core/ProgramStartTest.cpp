// Starting a program: the argument vector as it is, the program's file or
// its open descriptor, a chosen environment, another user's rights, and a
// start that fails when the program cannot run.
#include "Core/ProgramStart.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "TestFolder.h"

namespace {

using BaseCore::StartProgram;
using BaseCore::tagProgramStart;

// The exit status of a started child, -1 when it did not end normally.
int ExitStatus(pid_t child)
{
    // The wait blocks. -1 stands for a failed start (pid 0 or below), a waitpid error, or a child
    // ended by a signal.
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// /bin/sh running script, its output going to the file out.
tagProgramStart Shell(const std::string& script, const std::string& out)
{
    tagProgramStart start;
    start.path = "/bin/sh";
    // The braces make one redirect cover every command in the script. The single quotes keep a
    // path with spaces whole.
    start.args = {"sh", "-c", "{ " + script + "; } > '" + out + "'"};
    return start;
}

TEST(ProgramStartTest, ArgumentsReachTheProgramAsTheyAre)
{
    CTestFolder folder;
    // With sh -c, the first argument after the script becomes $0 and the rest become "$@", each
    // printed on its own line. The expected output shows that nothing was expanded or re-split on
    // the way.
    tagProgramStart start = Shell("printf '%s\\n' \"$0\" \"$@\"", folder.File("out"));
    start.args.insert(start.args.end(), {"name", "a b", "$(touch x)", "'; exit 3"});
    EXPECT_EQ(ExitStatus(StartProgram(start)), 0);
    EXPECT_EQ(ReadWhole(folder.File("out")), "name\na b\n$(touch x)\n'; exit 3\n");
}

// With waitForExec at its default, a failed exec fails the start: it returns -1 with exec's errno
// and leaves no child behind. With waitForExec false, the child is returned and exits with
// kCannotStartStatus.
TEST(ProgramStartTest, AProgramThatCannotRunFailsTheStartOrEndsTheChild)
{
    struct Case {
        const char* why;
        const char* path;
        int error;
    };
    const Case kCases[] = {
        {"no such file", "/nonexistent/program", ENOENT},
        {"a folder", "/tmp", EACCES},
        {"no path at all", "", ENOENT},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagProgramStart start;
        start.path = c.path;
        start.args = {"program"};
        errno = 0;
        EXPECT_EQ(StartProgram(start), -1);
        EXPECT_EQ(errno, c.error);
        // -1 (no children at all) rather than 0 (none finished yet) shows the failed child was
        // already reaped.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "the failed child was reaped";

        start.waitForExec = false;
        EXPECT_EQ(ExitStatus(StartProgram(start)), BaseCore::kCannotStartStatus);
    }
}

TEST(ProgramStartTest, TheDescriptorIsWhatRuns)
{
    // /bin/false would exit 1, so an exit status of 0 proves the O_PATH descriptor ran and not
    // start.path.
    const int program = open("/bin/true", O_PATH | O_CLOEXEC);
    ASSERT_GE(program, 0);
    tagProgramStart start;
    start.path = "/bin/false";  // not looked at
    start.programFd = program;
    start.args = {"true"};
    EXPECT_EQ(ExitStatus(StartProgram(start)), 0);
    close(program);
}

TEST(ProgramStartTest, AGivenEnvironmentIsAllTheProgramGets)
{
    CTestFolder folder;
    // This process's own variable is visible only when no environment is given. Setting
    // start.environment makes its entries all the child sees, and reset() brings back inheritance.
    setenv("TOLVAREC_OWN_VARIABLE", "leaked", 1);
    tagProgramStart start = Shell("echo \"[$TOLVAREC_OWN_VARIABLE][$ONLY]\"", folder.File("out"));
    start.environment = std::vector<std::string>{"ONLY=given"};
    EXPECT_EQ(ExitStatus(StartProgram(start)), 0);
    EXPECT_EQ(ReadWhole(folder.File("out")), "[][given]\n");
    start.environment.reset();
    EXPECT_EQ(ExitStatus(StartProgram(start)), 0);
    EXPECT_EQ(ReadWhole(folder.File("out")), "[leaked][]\n");
    unsetenv("TOLVAREC_OWN_VARIABLE");
}

TEST(ProgramStartTest, RunsWithAnotherUsersIdsAndGroups)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can take another user's rights";
    CTestFolder folder;
    // The folder is opened to everyone so that 65534 can create the out file there.
    chmod(folder.Path().c_str(), 0777);
    const std::optional<BaseCore::tagUserAccount> nobody = BaseCore::FindUserAccount(65534);
    ASSERT_TRUE(nobody);
    tagProgramStart start = Shell("id -u; id -g; id -G", folder.File("out"));
    start.runAs = nobody;
    EXPECT_EQ(ExitStatus(StartProgram(start)), 0);
    // id -G printing only 65534 shows that root's supplementary groups were dropped as well as the
    // ids changed.
    EXPECT_EQ(ReadWhole(folder.File("out")), "65534\n65534\n65534\n");
}

TEST(ProgramStartTest, ASessionOfItsOwnAndAStopBeforeItRuns)
{
    tagProgramStart start;
    start.path = "/bin/sleep";
    start.args = {"sleep", "0.2"};
    start.newSession = true;
    const pid_t child = StartProgram(start);
    ASSERT_GT(child, 0);
    // The session is read before ExitStatus reaps the child; after reaping, the pid no longer
    // names a process.
    EXPECT_EQ(getsid(child), child);
    EXPECT_EQ(ExitStatus(child), 0);

    start.newSession = false;
    start.stopBeforeExec = true;
    const pid_t stopped = StartProgram(start);
    ASSERT_GT(stopped, 0);
    int status = 0;
    // WUNTRACED makes waitpid report the stop. SIGCONT then lets the child go on to exec sleep.
    ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
    EXPECT_TRUE(WIFSTOPPED(status));
    kill(stopped, SIGCONT);
    EXPECT_EQ(ExitStatus(stopped), 0);
}

TEST(ProgramStartTest, AKeeperStaysTheProgramsParent)
{
    CTestFolder folder;
    tagProgramStart start = Shell("echo $PPID", folder.File("out"));
    // With keepParent, the pid returned is a keeper process, and the program runs as its child, so
    // the script's $PPID is that pid.
    start.keepParent = true;
    const pid_t keeper = StartProgram(start);
    ASSERT_GT(keeper, 0);
    EXPECT_EQ(ExitStatus(keeper), 0) << "the keeper ends once the program has";
    EXPECT_EQ(ReadWhole(folder.File("out")), std::to_string(keeper) + "\n");

    // The program's own failure still fails the start, and the keeper is reaped.
    start.path = "/nonexistent/program";
    errno = 0;
    EXPECT_EQ(StartProgram(start), -1);
    EXPECT_EQ(errno, ENOENT);
    // Neither the keeper nor the program is left to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(ProgramStartTest, ProgramsAreFoundInAbsoluteFoldersOnly)
{
    CTestFolder folder;
    const std::string script = folder.Write("tool", "#!/bin/sh\n");
    chmod(script.c_str(), 0755);
    folder.Write("plain", "");
    struct Case {
        const char* why;
        std::string name;
        std::string searchPath;
        std::string found;
    };
    // Only absolute folders in the search path are searched, and a file must be executable to
    // count. A name that contains a slash is checked as it stands, and an empty name finds
    // nothing.
    const Case kCases[] = {
        {"first folder that has it", "tool", "/nonexistent:" + folder.Path(), script},
        {"a relative folder is skipped", "tool", ".:relative", ""},
        {"a file that may not run", "plain", folder.Path(), ""},
        {"a path is taken as it is", script, "", script},
        {"a path that may not run", folder.File("plain"), "", ""},
        {"no name", "", folder.Path(), ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(BaseCore::FindProgram(c.name, c.searchPath), c.found);
    }
}

TEST(ProgramStartTest, RootDoesNotSearchTheCallersPath)
{
    const char* saved = getenv("PATH");
    const std::string restore = saved != nullptr ? saved : "";
    setenv("PATH", "/caller/bin", 1);
    const std::string searched = BaseCore::ProgramSearchPath();
    // PATH is put back before the check. Root is expected to search some other path than the
    // caller's, and a plain user searches the caller's PATH.
    setenv("PATH", restore.c_str(), 1);
    EXPECT_EQ(searched == "/caller/bin", geteuid() != 0);
}

}  // namespace
