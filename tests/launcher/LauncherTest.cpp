// The launcher as a user starts it: copied with a stand-in main program into
// a folder, run with a stand-in elevator, its status and standard error read.
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include "TestFolder.h"

extern char** environ;

namespace {

struct tagLaunch {
    int status = -1;  // exit status, -1 when the launcher did not end normally
    std::string errors;
};

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WriteProgram(const CTestFolder& folder, const std::string& name, const std::string& body)
{
    const std::string path = folder.Write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

// A folder with a copy of the launcher and, unless left out, a stand-in main program.
class CInstall {
public:
    CInstall(const CTestFolder& root, const std::string& name, bool withMainProgram)
        : m_folder(root.MakeFolder(name))
    {
        chmod(m_folder.c_str(), 0755);
        std::filesystem::copy_file(LAUNCHER_PROGRAM, Launcher());
        if (withMainProgram) {
            std::ofstream(MainProgram()) << "#!/bin/sh\nexit 0\n";
            chmod(MainProgram().c_str(), 0755);
        }
    }
    std::string Launcher() const { return m_folder + "/launcher"; }
    std::string MainProgram() const { return m_folder + "/tolvarecmac"; }

    // Runs the launcher without arguments and waits for it.
    tagLaunch Run(const std::string& errorsFile) const
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string launcher = Launcher();
        char* argv[] = {const_cast<char*>(launcher.c_str()), nullptr};
        pid_t child = -1;
        const int failed = posix_spawn(&child, launcher.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        tagLaunch launch;
        int status = 0;
        if (failed == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) launch.status = WEXITSTATUS(status);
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
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const CInstall install(root, row.folder, true);
        CRecordingOpener elevator;
        env.Set("TOLVAREC_ELEVATOR", elevator.Script().c_str());
        const tagLaunch launch = install.Run(root.File("errors"));
        EXPECT_EQ(launch.status, 0);
        EXPECT_EQ(launch.errors, "");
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
    enum class eElevator { Recording, Refusing, Missing };
    struct Row {
        const char* why;
        bool withMainProgram;
        eElevator elevator;
        bool fails;  // non-zero status and a message; else status 0 and silence
    };
    const Row rows[] = {
        {"no main program beside the launcher", false, eElevator::Recording, true},
        {"the elevator cannot start", true, eElevator::Missing, true},
        // pkexec ends with 126 when the prompt is dismissed; nobody waits for it.
        {"the user refuses the prompt", true, eElevator::Refusing, false},
    };
    CTestFolder root;
    CScopedEnv env;
    const std::string refusing = WriteProgram(root, "refusing", "exit 126\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const CInstall install(root, std::string("install-") + std::to_string(&row - rows), row.withMainProgram);
        CRecordingOpener recorder;
        const std::string elevator = row.elevator == eElevator::Recording ? recorder.Script()
                                     : row.elevator == eElevator::Refusing ? refusing
                                                                           : root.File("no-such-elevator");
        env.Set("TOLVAREC_ELEVATOR", elevator.c_str());
        const tagLaunch launch = install.Run(root.File("errors"));
        if (row.fails) {
            EXPECT_NE(launch.status, 0);
            EXPECT_NE(launch.errors.find("launcher: "), std::string::npos) << launch.errors;
        } else {
            EXPECT_EQ(launch.status, 0);
            EXPECT_EQ(launch.errors, "");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(recorder.Lines().empty()) << "nothing was elevated";
    }
}

TEST(LauncherTest, TheElevatorKeepsALauncherAsParentOnceTheLauncherHasEnded)
{
    // pkexec refuses to serve, or hangs, once its parent has gone.
    CTestFolder root;
    const CInstall install(root, "app", true);
    const std::string go = root.File("go");
    const std::string record = root.File("record");
    const std::string elevator =
        WriteProgram(root, "elevator",
                     "i=0; while [ ! -e '" + go + "' ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
                     "parent=$(cut -d' ' -f4 /proc/$$/stat)\n"
                     "readlink /proc/$parent/exe > '" + record + ".part'; mv '" + record + ".part' '" + record + "'\n");
    CScopedEnv env;
    env.Set("TOLVAREC_ELEVATOR", elevator.c_str());
    const tagLaunch launch = install.Run(root.File("errors"));
    ASSERT_EQ(launch.status, 0) << launch.errors;
    root.Write("go", "");
    for (int i = 0; i < 500 && access(record.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadWhole(record), install.Launcher() + "\n");
}

}  // namespace
