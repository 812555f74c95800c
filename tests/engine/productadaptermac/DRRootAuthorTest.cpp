// The administrator relaunch: what the elevator is given, and that the
// caller gets 0 whatever happens.
#include "productadaptermac/DRRootAuthor.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "ElevatorRecord.h"
#include "RecordingOpener.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "TestFolder.h"
#include "vessgrid/vessgrid.h"

namespace {

// Sets TOLVAREC_ELEVATOR for one test and puts the former value back.
class CScopedElevator {
public:
    // Records whether TOLVAREC_ELEVATOR was set, and its value, before overwriting it, so the
    // destructor can tell "was unset" from "was set to an empty string".
    explicit CScopedElevator(const std::string& program)
    {
        const char* saved = getenv("TOLVAREC_ELEVATOR");
        m_had = saved != nullptr;
        if (saved) m_saved = saved;
        setenv("TOLVAREC_ELEVATOR", program.c_str(), 1);
    }
    // Puts back the exact earlier state: unsetenv when there was no value, because setting an
    // empty string would leave the variable defined.
    ~CScopedElevator()
    {
        if (m_had)
            setenv("TOLVAREC_ELEVATOR", m_saved.c_str(), 1);
        else
            unsetenv("TOLVAREC_ELEVATOR");
    }

private:
    bool m_had = false;
    std::string m_saved;
};

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string, so the
// find checks below fail instead of crashing.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DRRootAuthorTest, ChildGetsItsOwnPathThenTheMarker)
{
    CRecordingOpener recorder;
    const CScopedElevator elevator(recorder.Script());
    CScopedEnv env;
    env.Set("DISPLAY", nullptr);
    const std::string path = "/opt/tolvarec/tolvarecmac";
    {
        const CScopedUserRights plainUser;  // root takes no elevator from the environment
        EXPECT_EQ(GetRootAuthorWithOld(path.c_str()), 0);
    }
    const std::vector<std::string> lines = AwaitRecord(recorder, 5);
    ASSERT_EQ(lines.size(), 5u);
    // The elevator runs path with (path, "AuthorInit").
    EXPECT_EQ(lines[1], "3");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{path, path, "AuthorInit"}));
}

// With DISPLAY set and XAUTHORITY unset, the child is expected to start through /usr/bin/env, with
// XAUTHORITY built from HOME. For example, /home/ada gives /home/ada/.Xauthority. That makes six
// arguments plus the two leading lines, so the record should have 8 lines.
TEST(DRRootAuthorTest, TheChildOpensItsWindowsOnTheInvokingUsersDisplay)
{
    CRecordingOpener recorder;
    const CScopedElevator elevator(recorder.Script());
    CScopedEnv env;
    env.Set("DISPLAY", ":3");
    env.Set("XAUTHORITY", nullptr);
    env.Set("HOME", "/home/ada");
    const std::string path = "/opt/tolvarec/tolvarecmac";
    {
        const CScopedUserRights plainUser;
        EXPECT_EQ(GetRootAuthorWithOld(path.c_str()), 0);
    }
    const std::vector<std::string> lines = AwaitRecord(recorder, 8);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"/usr/bin/env", "DISPLAY=:3", "XAUTHORITY=/home/ada/.Xauthority", path, path,
                                        "AuthorInit"}));
}

// Both failures must return 0 and leave their reason in stderr and in the open log: an elevator
// that cannot start, and a null program path.
TEST(DRRootAuthorTest, AFailedElevationIsLoggedAndStillAnswersZero)
{
    CTestFolder folder;
    const std::string log = folder.File("recovery.log");
    // The log is opened before the calls so their messages reach the file as well as stderr.
    ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
    GetTarskLogger()->SetLevel(0, 1);
    {
        const CScopedElevator elevator("/nonexistent/elevator");
        const CScopedUserRights plainUser;
        // Capturing starts inside the scope, so both relaunch attempts are in the captured text.
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetRootAuthorWithOld("/opt/tolvarec/tolvarecmac"), 0);
        EXPECT_EQ(GetRootAuthorWithOld(nullptr), 0);
        const std::string shown = testing::internal::GetCapturedStderr();
        // Where no log file is open yet the user still sees why.
        EXPECT_NE(shown.find("administrator relaunch failed: cannot start \"/nonexistent/elevator\""),
                  std::string::npos)
            << shown;
        EXPECT_NE(shown.find("administrator relaunch failed: no program path"), std::string::npos) << shown;
    }
    // Flushes before reading so that buffered messages are already on disk. The logger is closed
    // only after the text has been read.
    GetTarskLogger()->Flush();
    const std::string text = ReadAll(log);
    GetTarskLogger()->Close();
    EXPECT_NE(text.find("administrator relaunch failed: cannot start \"/nonexistent/elevator\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("administrator relaunch failed: no program path"), std::string::npos) << text;
}

}  // namespace
