// The elevator: which program runs and what argument vector it receives.
#include "authorization/Elevator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ElevatorRecord.h"
#include "RecordingOpener.h"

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

}  // namespace
