// The elevator: which program runs and what argument vector it receives.
#include "authorization/Elevator.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ElevatorRecord.h"
#include "RecordingOpener.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "TestFolder.h"

namespace {

using namespace authorization;

TEST(ElevatorTest, ChoosesTheElevatorFromTheEnvironment)
{
    // The test changes a process-wide setting, so it keeps the old value to put back at the end.
    const char* saved = getenv("TOLVAREC_ELEVATOR");
    const std::string restore = saved ? saved : "";
    unsetenv("TOLVAREC_ELEVATOR");
    EXPECT_EQ(CElevator().Elevator(), "pkexec");
    setenv("TOLVAREC_ELEVATOR", "", 1);
    EXPECT_EQ(CElevator().Elevator(), "pkexec") << "an empty setting is no setting";
    setenv("TOLVAREC_ELEVATOR", "/opt/record", 1);
    {
        // As a plain user the setting is taken; the guard restores the test's rights at the end of
        // the block.
        const CScopedUserRights plainUser;
        EXPECT_EQ(CElevator().Elevator(), "/opt/record");
    }
    EXPECT_EQ(CElevator("/given").Elevator(), "/given") << "the constructor wins";
    // Only a run as root can check that root ignores the setting.
    if (geteuid() == 0) {
        EXPECT_EQ(CElevator().Elevator(), "pkexec") << "root never takes it from the environment";
    }
    if (saved)
        setenv("TOLVAREC_ELEVATOR", restore.c_str(), 1);
    else
        unsetenv("TOLVAREC_ELEVATOR");
}

TEST(ElevatorTest, ArgumentsReachTheElevatorUnchanged)
{
    CRecordingOpener recorder;
    const CElevator elevator(recorder.Script());
    // Blanks, quotes and shell syntax are plain bytes of one argument.
    const std::string program = "/opt/app dir/run";
    // Each argument must come out as one line of the record with its bytes unchanged, so any step
    // that re-split or expanded them through a shell would show.
    ASSERT_EQ(elevator.Run(program, {"a b", "$(id)", "'; rm -rf /"}), eElevateResult::Started);
    // Six lines: one the test skips, the count 4, then the program and its three arguments.
    const std::vector<std::string> lines = AwaitRecord(recorder, 6);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "4");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{program, "a b", "$(id)", "'; rm -rf /"}));
}

TEST(ElevatorTest, RefusesWhatCannotRun)
{
    struct Row {
        const char* why;
        const char* elevator;
        const char* program;
        bool withDisplay;
        eElevateResult expected;
    };
    const Row rows[] = {
        {"relative program", "/bin/true", "tolvarec", false, eElevateResult::BadProgram},
        {"empty program", "/bin/true", "", false, eElevateResult::BadProgram},
        {"missing elevator", "/nonexistent/elevator", "/bin/true", false, eElevateResult::StartFailed},
        {"relative program with the display", "/bin/true", "tolvarec", true, eElevateResult::BadProgram},
        {"env would take the path for a setting", "/bin/true", "/opt/a=b/run", true, eElevateResult::BadProgram},
        {"a \"=\" is plain without env", "/bin/true", "/opt/a=b/run", false, eElevateResult::Started},
        {"missing elevator with the display", "/nonexistent/elevator", "/bin/true", true, eElevateResult::StartFailed},
    };
    CScopedEnv env;
    // Set for every row, so the withDisplay rows take the env path, where a "=" in the program
    // becomes a refusal.
    env.Set("DISPLAY", ":3");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::string error;
        const CElevator elevator(row.elevator);
        const eElevateResult result =
            row.withDisplay ? elevator.RunWithDisplay(row.program, {}, &error) : elevator.Run(row.program, {}, &error);
        EXPECT_EQ(result, row.expected);
        // An error message is written exactly when the result is not Started.
        EXPECT_EQ(error.empty(), row.expected == eElevateResult::Started) << error;
    }
}

TEST(ElevatorTest, DisplayAssignmentsComeFromTheEnvironment)
{
    struct Row {
        const char* why;
        const char* display;
        const char* authority;
        const char* home;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"display and cookie", ":1", "/run/user/5/xauth", "/home/u", {"DISPLAY=:1", "XAUTHORITY=/run/user/5/xauth"}},
        {"cookie in the home folder", ":0", nullptr, "/home/u", {"DISPLAY=:0", "XAUTHORITY=/home/u/.Xauthority"}},
        {"an empty cookie setting is none", ":0", "", "/home/u", {"DISPLAY=:0", "XAUTHORITY=/home/u/.Xauthority"}},
        {"no home folder either", ":0", nullptr, nullptr, {"DISPLAY=:0"}},
        {"no display", nullptr, "/run/user/5/xauth", "/home/u", {}},
        {"an empty display is none", "", "/run/user/5/xauth", "/home/u", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new guard per row restores the variables; a null value leaves the variable unset.
        CScopedEnv env;
        env.Set("DISPLAY", row.display);
        env.Set("XAUTHORITY", row.authority);
        env.Set("HOME", row.home);
        // XAUTHORITY comes from the environment unless it is empty, else from HOME plus
        // /.Xauthority, else it is left out; with no DISPLAY, or an empty one, nothing is assigned
        // at all.
        EXPECT_EQ(DisplayAssignments(), row.expected);
    }
}

TEST(ElevatorTest, TheDisplayReachesTheProgramThroughEnv)
{
    CRecordingOpener recorder;
    const CElevator elevator(recorder.Script());
    const std::string program = "/opt/app dir/run";
    CScopedEnv env;
    env.Set("DISPLAY", ":3");
    env.Set("XAUTHORITY", "/tmp/cookie");
    // With a display the elevator gets five arguments: env, the two assignments, the program and
    // its argument.
    ASSERT_EQ(elevator.RunWithDisplay(program, {"a b"}), eElevateResult::Started);
    std::vector<std::string> lines = AwaitRecord(recorder, 7);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"5", kEnvProgram, "DISPLAY=:3", "XAUTHORITY=/tmp/cookie", program, "a b"}));

    // Empties the record so that the next wait counts only the second run's lines.
    recorder.Clear();
    env.Set("DISPLAY", nullptr);
    ASSERT_EQ(elevator.RunWithDisplay(program, {"a b"}), eElevateResult::Started);
    // Without a display the program is handed over directly: the count 2, then the program and its
    // argument.
    lines = AwaitRecord(recorder, 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), (std::vector<std::string>{"2", program, "a b"}))
        << "without a display nothing is set";
}

TEST(ElevatorTest, TheElevatorsParentIsAChildOfTheCaller)
{
    // pkexec judges its parent; the caller may end, the parent must not.
    CTestFolder folder;
    const std::string record = folder.File("record");
    // The script records its parent's pid and, from field 4 of that parent's stat, the
    // grandparent's pid.
    const std::string script =
        folder.Write("elevator", "#!/bin/sh\nprintf '%s %s\\n' \"$PPID\" \"$(cut -d' ' -f4 /proc/$PPID/stat)\" > '" +
                                     record + "'\n");
    chmod(script.c_str(), 0755);
    ASSERT_EQ(CElevator(script).Run("/bin/true", {}), eElevateResult::Started);
    pid_t parent = 0, grandparent = 0;
    // Polls for up to 5 s; a read made before the script has written leaves grandparent at 0, and
    // the loop tries again.
    for (int i = 0; i < 500 && grandparent == 0; ++i) {
        std::ifstream(record) >> parent >> grandparent;
        if (grandparent == 0) usleep(10000);
    }
    // The elevator's parent is an in-between child of the test process, not the test process
    // itself.
    EXPECT_NE(parent, getpid());
    EXPECT_EQ(grandparent, getpid());
}

}  // namespace
