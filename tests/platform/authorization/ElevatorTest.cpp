// The elevator: which program runs and what argument vector it receives.
#include "authorization/Elevator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ElevatorRecord.h"
#include "RecordingOpener.h"
#include "ScopedEnv.h"

namespace {

using namespace authorization;

TEST(ElevatorTest, ChoosesTheElevatorFromTheEnvironment)
{
    const char* saved = getenv("TOLVAREC_ELEVATOR");
    const std::string restore = saved ? saved : "";
    unsetenv("TOLVAREC_ELEVATOR");
    EXPECT_EQ(CElevator().Elevator(), "pkexec");
    setenv("TOLVAREC_ELEVATOR", "", 1);
    EXPECT_EQ(CElevator().Elevator(), "pkexec") << "an empty setting is no setting";
    setenv("TOLVAREC_ELEVATOR", "/opt/record", 1);
    EXPECT_EQ(CElevator().Elevator(), "/opt/record");
    EXPECT_EQ(CElevator("/given").Elevator(), "/given") << "the constructor wins";
    if (saved) setenv("TOLVAREC_ELEVATOR", restore.c_str(), 1);
    else unsetenv("TOLVAREC_ELEVATOR");
}

TEST(ElevatorTest, ArgumentsReachTheElevatorUnchanged)
{
    CRecordingOpener recorder;
    const CElevator elevator(recorder.Script());
    // Blanks, quotes and shell syntax are plain bytes of one argument.
    const std::string program = "/opt/app dir/run";
    ASSERT_EQ(elevator.Run(program, {"a b", "$(id)", "'; rm -rf /"}), eElevateResult::Started);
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
        eElevateResult expected;
    };
    const Row rows[] = {
        {"relative program", "/bin/true", "tolvarec", eElevateResult::BadProgram},
        {"empty program", "/bin/true", "", eElevateResult::BadProgram},
        {"missing elevator", "/nonexistent/elevator", "/bin/true", eElevateResult::StartFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::string error;
        EXPECT_EQ(CElevator(row.elevator).Run(row.program, {}, &error), row.expected);
        EXPECT_FALSE(error.empty());
    }
}

TEST(ElevatorTest, DisplayAssignmentsComeFromTheInvokingUsersEnvironment)
{
    struct Row {
        const char* why;
        const char* display;
        const char* authority;
        const char* home;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"no display, nothing to hand on", nullptr, "/tmp/auth", "/home/u", {}},
        {"an empty display is no display", "", "/tmp/auth", "/home/u", {}},
        {"both set", ":1", "/run/user/1000/xauth", "/home/u", {"DISPLAY=:1", "XAUTHORITY=/run/user/1000/xauth"}},
        {"authority defaults to the home file", ":0", nullptr, "/home/u", {"DISPLAY=:0", "XAUTHORITY=/home/u/.Xauthority"}},
        {"an empty authority defaults as well", ":0", "", "/home/u", {"DISPLAY=:0", "XAUTHORITY=/home/u/.Xauthority"}},
        {"neither authority nor home", ":0", nullptr, nullptr, {"DISPLAY=:0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CScopedEnv env;
        env.Set("DISPLAY", row.display);
        env.Set("XAUTHORITY", row.authority);
        env.Set("HOME", row.home);
        EXPECT_EQ(DisplayAssignments(), row.expected);
    }
}

TEST(ElevatorTest, AWindowedProgramGetsTheDisplayThroughEnv)
{
    CRecordingOpener recorder;
    const CElevator elevator(recorder.Script());
    CScopedEnv env;
    env.Set("DISPLAY", ":7");
    env.Set("XAUTHORITY", "/tmp/x auth");
    ASSERT_EQ(elevator.RunWindowed("/opt/app/run", {"/opt/app/run", "AuthorInit"}), eElevateResult::Started);
    const std::vector<std::string> lines = AwaitRecord(recorder, 8);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "6");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"/usr/bin/env", "DISPLAY=:7", "XAUTHORITY=/tmp/x auth", "/opt/app/run",
                                        "/opt/app/run", "AuthorInit"}));
}

TEST(ElevatorTest, AWindowedProgramWithoutADisplayRunsDirectly)
{
    CRecordingOpener recorder;
    const CElevator elevator(recorder.Script());
    CScopedEnv env;
    env.Set("DISPLAY", nullptr);
    ASSERT_EQ(elevator.RunWindowed("/opt/app/run", {"AuthorInit"}), eElevateResult::Started);
    const std::vector<std::string> lines = AwaitRecord(recorder, 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"/opt/app/run", "AuthorInit"}));
}

TEST(ElevatorTest, AWindowedProgramWhoseEnvWouldMisreadItIsRefused)
{
    CScopedEnv env;
    env.Set("DISPLAY", ":0");
    struct Row {
        const char* why;
        const char* program;
    };
    const Row rows[] = {
        {"\"=\" in the path reads as an assignment", "/opt/a=b/run"},
        {"relative program", "run"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::string error;
        EXPECT_EQ(CElevator("/bin/true").RunWindowed(row.program, {}, &error), eElevateResult::BadProgram);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
