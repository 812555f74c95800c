// The launcher as a user starts it: copied with a stand-in main program into
// a folder, run with a stand-in elevator, its status and standard error read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ElevatorRecord.h"
#include "RecordingOpener.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "TestFolder.h"

// Passed to posix_spawn, so the launcher inherits the test's current environment, including
// whatever CScopedEnv has set.
extern char** environ;

namespace {

// What one run of the launcher left: its status and everything it wrote to standard error.
struct tagLaunch {
    int status = -1;  // exit status, -1 when the launcher did not end normally
    std::string errors;
};

// A missing or unreadable file gives an empty string, which the polling below takes as nothing
// written yet.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Adds the shell line and makes the script executable by every user, since the launcher may run it
// as a plain user.
std::string WriteProgram(const CTestFolder& folder, const std::string& name, const std::string& body)
{
    const std::string path = folder.Write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

// A folder with a copy of the launcher and, unless left out, a stand-in main
// program (its body given, or one that does nothing).
class CInstall {
public:
    CInstall(const CTestFolder& root, const std::string& name, bool withMainProgram,
             const std::string& mainBody = "exit 0\n")
        : m_folder(root.MakeFolder(name))
    {
        // Opens both folders to other users, so a launcher run as a plain user can reach its own
        // copy and the main program.
        chmod(root.Path().c_str(), 0755);
        chmod(m_folder.c_str(), 0755);
        // copy_file fails on an existing target, so every install needs a folder of its own.
        std::filesystem::copy_file(BuiltProgram(LAUNCHER_PROGRAM), Launcher());
        if (withMainProgram) {
            std::ofstream(MainProgram()) << "#!/bin/sh\n" << mainBody;
            chmod(MainProgram().c_str(), 0755);
        }
    }
    std::string Launcher() const { return m_folder + "/launcher"; }
    std::string MainProgram() const { return m_folder + "/tolvarecmac"; }

    // Runs the launcher without arguments and waits for it: as a plain user
    // (nobody, when the test runs as root), unless asked to keep root.
    tagLaunch Run(const std::string& errorsFile, bool keepRoot = false) const
    {
        // Truncated so each run reads only its own messages; close-on-exec keeps this descriptor
        // out of the child except as its standard error, which the dup2 action sets up.
        const int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
        const std::string launcher = Launcher();
        char* argv[] = {const_cast<char*>(launcher.c_str()), nullptr};
        pid_t child = -1;
        int failed = 0;
        if (keepRoot) {
            failed = posix_spawn(&child, launcher.c_str(), &actions, nullptr, argv, environ);
        } else {
            // Lowers the test's rights only for the spawn; the guard restores them at the end of
            // this block, while the child keeps the rights it started with.
            const CScopedUserRights plainUser;
            failed = posix_spawn(&child, launcher.c_str(), &actions, nullptr, argv, environ);
        }
        posix_spawn_file_actions_destroy(&actions);
        // The child holds its own copy, so the test's descriptor can be closed once the spawn is
        // done.
        close(errors);
        tagLaunch launch;
        int status = 0;
        // The status stays -1 when the spawn failed, the wait failed, or the launcher ended by a
        // signal.
        if (failed == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            launch.status = WEXITSTATUS(status);
        // Read only once the launcher has ended; anything a process it left behind writes later
        // needs a fresh read.
        launch.errors = ReadWhole(errorsFile);
        return launch;
    }

private:
    std::string m_folder;
};

TEST(LauncherTest, StartsTheMainProgramBesideItWithTheInstalledPathAndTheMarker)
{
    struct Row {
        const char* why;
        const char* folder;
    };
    const Row rows[] = {
        {"plain folder", "app"},
        {"non-ASCII folder, passed on as UTF-8 bytes", "数据恢复 Récupération"},
    };
    CTestFolder root;
    CScopedEnv env;
    env.Set("DISPLAY", ":5");
    env.Set("XAUTHORITY", "/tmp/cookie");
    // One environment holds DISPLAY and XAUTHORITY for both rows; only the install folder and the
    // elevator change between them.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const CInstall install(root, row.folder, true);
        CRecordingOpener elevator;
        // A fresh recorder per row, so the record holds only this launch.
        env.Set("TOLVAREC_ELEVATOR", elevator.Script().c_str());
        const tagLaunch launch = install.Run(root.File("errors"));
        EXPECT_EQ(launch.status, 0);
        EXPECT_EQ(launch.errors, "");
        // Waits for eight lines: one the test skips, the argument count 6, then the six arguments
        // the elevator received, namely env, the two display settings, the main program beside
        // this copy, the installed path and the marker.
        const std::vector<std::string> lines = AwaitRecord(elevator, 8);
        ASSERT_EQ(lines.size(), 8u);
        // The installed path comes first even though this copy lies elsewhere.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
                  (std::vector<std::string>{"6", "/usr/bin/env", "DISPLAY=:5", "XAUTHORITY=/tmp/cookie",
                                            install.MainProgram(), INSTALLED_PROGRAM, "AuthorInit"}));
    }
}

TEST(LauncherTest, OutcomesWithoutAStartedMainProgram)
{
    enum class eElevator { Recording, Refusing, WithoutAuthority, Missing };
    struct Row {
        const char* why;
        bool withMainProgram;
        eElevator elevator;
        bool fails;         // non-zero status and a message; else status 0
        const char* later;  // the line the elevator's keeper writes once it ends
    };
    const Row rows[] = {
        {"no main program beside the launcher", false, eElevator::Recording, true, ""},
        {"the elevator cannot start", true, eElevator::Missing, true, ""},
        // Nobody waits for pkexec, yet its failure is told.
        {"the user is not authorised", true, eElevator::Refusing, false, "not authorised (pkexec status 126)\n"},
        {"no polkit daemon", true, eElevator::WithoutAuthority, false,
         "no polkit authority or not authorised (pkexec status 127)\n"},
    };
    CTestFolder root;
    CScopedEnv env;
    const std::string refusing = WriteProgram(root, "refusing", "exit 126\n");
    const std::string withoutAuthority = WriteProgram(root, "without-authority", "exit 127\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The row's index names the folder, e.g. install-2 for the third row, since every install
        // copies the launcher anew.
        const CInstall install(root, std::string("install-") + std::to_string(&row - rows), row.withMainProgram);
        CRecordingOpener recorder;
        // Missing points at a file that is never written in the test folder, so the elevator
        // cannot start.
        const std::string elevator = row.elevator == eElevator::Recording          ? recorder.Script()
                                     : row.elevator == eElevator::Refusing         ? refusing
                                     : row.elevator == eElevator::WithoutAuthority ? withoutAuthority
                                                                                   : root.File("no-such-elevator");
        env.Set("TOLVAREC_ELEVATOR", elevator.c_str());
        const tagLaunch launch = install.Run(root.File("errors"));
        if (row.fails) {
            EXPECT_NE(launch.status, 0);
            EXPECT_NE(launch.errors.find("launcher: "), std::string::npos) << launch.errors;
        } else {
            // The launcher has nothing to say; the elevator's keeper tells
            // its failure whenever it comes.
            EXPECT_EQ(launch.status, 0);
            std::string told = launch.errors;
            // Polls the error file up to 500 times at 10 ms, 5 s in all, for the keeper's message
            // written after the launcher ended.
            for (int i = 0; i < 500 && told.empty(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                told = ReadWhole(root.File("errors"));
            }
            EXPECT_EQ(told, std::string("administrator rights were not granted: ") + row.later);
        }
        // Gives a late elevation 100 ms to reach the recorder before its silence is checked; only
        // the first row uses the recorder as elevator, and there no main program exists to be
        // elevated.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(recorder.Lines().empty()) << "nothing was elevated";
    }
}

TEST(LauncherTest, TheElevatorKeepsALauncherAsParentOnceTheLauncherHasEnded)
{
    // pkexec refuses to serve, or hangs, once its parent has gone.
    CTestFolder root;
    const CInstall install(root, "app", true);
    // The elevator runs as the plain user and must write its record into the test folder.
    ASSERT_TRUE(CScopedUserRights::HandOver(root.Path())) << "the elevator writes its record there";
    const std::string go = root.File("go");
    const std::string record = root.File("record");
    // The script waits up to 5 s for the go file, then reads field 4 of its own stat, which is its
    // parent's pid, and records that process's program; writing to a .part file and renaming it
    // keeps a half-written record from being read.
    const std::string elevator = WriteProgram(root, "elevator",
                                              "i=0; while [ ! -e '" + go +
                                                  "' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
                                                  "parent=$(cut -d' ' -f4 /proc/$$/stat)\n"
                                                  "readlink /proc/$parent/exe > '" +
                                                  record + ".part'; mv '" + record + ".part' '" + record + "'\n");
    CScopedEnv env;
    env.Set("TOLVAREC_ELEVATOR", elevator.c_str());
    const tagLaunch launch = install.Run(root.File("errors"));
    // Run returns only after the launcher has ended, so the go file below is written once it is
    // gone.
    ASSERT_EQ(launch.status, 0) << launch.errors;
    // Only now does the elevator look at its parent, which must then still be a process running
    // the launcher's program.
    root.Write("go", "");
    for (int i = 0; i < 500 && access(record.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadWhole(record), install.Launcher() + "\n");
}

TEST(LauncherTest, AsRootTheMainProgramStartsDirectlyAndNoElevatorIsAsked)
{
    // Without a polkit daemon pkexec could only fail; a named elevator would
    // run as root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    CTestFolder root;
    const std::string record = root.File("main-record");
    const CInstall install(root, "app", true,
                           "printf '%s\\n' \"$(id -u)\" \"$DISPLAY\" \"$@\" > '" + record +
                               ".part'\n"
                               "mv '" +
                               record + ".part' '" + record + "'\n");
    CRecordingOpener elevator;
    CScopedEnv env;
    env.Set("TOLVAREC_ELEVATOR", elevator.Script().c_str());
    env.Set("DISPLAY", ":7");
    // Keeps root for the launch, the case in which the launcher must start the main program
    // itself.
    const tagLaunch launch = install.Run(root.File("errors"), true);
    EXPECT_EQ(launch.status, 0);
    EXPECT_EQ(launch.errors, "");
    for (int i = 0; i < 500 && access(record.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // User id 0 shows it ran as root; the display passed through, and the arguments are the same
    // two that the elevated path gives.
    EXPECT_EQ(ReadWhole(record), std::string("0\n:7\n") + INSTALLED_PROGRAM + "\nAuthorInit\n");
    // Waits 100 ms so that an elevator started late would have had time to record something.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(elevator.Lines().empty()) << "the elevator must not run as root";
}

}  // namespace
