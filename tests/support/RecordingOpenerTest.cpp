// The recording opener the URL tests read: its lines are read once the opener
// has written the runs a case expects, even when the opener reaches its
// script late, as it does on a loaded machine.
#include "RecordingOpener.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Runs the script as a shell that first waits: until it execs the script,
// no process's arguments name it.
pid_t StartLate(const std::string& script, const std::string& argument)
{
    std::string command = "sleep 0.3; exec '" + script + "' '" + argument + "'";
    std::string shell = "sh";
    std::string flag = "-c";
    char* argv[] = {shell.data(), flag.data(), command.data(), nullptr};
    pid_t child = -1;
    return posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ) == 0 ? child : -1;
}

TEST(RecordingOpener, LinesWaitForAnOpenerThatReachesItsScriptLate)
{
    const CRecordingOpener opener;
    const pid_t child = StartLate(opener.Script(), "https://x.example/");
    ASSERT_GT(child, 0);
    const std::vector<std::string> lines = opener.Lines();
    waitpid(child, nullptr, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{std::to_string(geteuid()), "1", "https://x.example/"}));
}

}  // namespace
