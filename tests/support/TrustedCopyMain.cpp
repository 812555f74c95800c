// The main of test programs whose cases reach what lies beside the program
// through the walk from "/": the telemetry library and the sender program the
// library starts beside the main executable. When the build folder fails the
// walk (a clone below /tmp, or in a home that nobody may enter), the program
// runs again from a copy in a place that passes, with the files
// TOLVAREC_BESIDE_FILES names (":"-separated) beside it; the cases skip with
// the refusal when no place passes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "TestFolder.h"
#include "TrustedPlace.h"

namespace {

// Set in the copy, so that it never copies itself again.
constexpr char kCopyMark[] = "TOLVAREC_TRUSTED_COPY";

std::vector<std::string> FilesToPlace()
{
    std::vector<std::string> names{std::filesystem::read_symlink("/proc/self/exe").filename().string()};
    std::istringstream beside(TOLVAREC_BESIDE_FILES);
    for (std::string name; std::getline(beside, name, ':');) names.push_back(name);
    return names;
}

// A link costs nothing but keeps the file's mode, so only a file that nobody
// else may write and anyone may run is linked; others are copied.
bool Place(const std::string& from, const std::string& to)
{
    struct stat info {};
    if (stat(from.c_str(), &info) != 0) return false;
    if ((info.st_mode & 0777) == 0755 && link(from.c_str(), to.c_str()) == 0) return true;
    std::error_code failed;
    return std::filesystem::copy_file(from, to, failed) && chmod(to.c_str(), 0755) == 0;
}

// The copy's exit status, or 128 and the signal that ended it.
int Run(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    setenv(kCopyMark, "1", 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv)
{
    // GoogleTest takes its own flags out; the copy gets them all.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    const std::vector<std::string> files = FilesToPlace();
    if (::testing::GTEST_FLAG(list_tests) || std::getenv(kCopyMark) != nullptr ||
        RefusalForUserAndNobody(TestProgramFolder() + "/" + files.front()).empty()) {
        return RUN_ALL_TESTS();
    }
    const tagTrustedPlace place = FindTrustedPlace();
    if (place.folder.empty()) return RUN_ALL_TESTS();
    const CTestFolder copy(place.folder);
    chmod(copy.Path().c_str(), 0755);
    for (const std::string& name : files) {
        if (!Place(TestProgramFolder() + "/" + name, copy.File(name))) {
            std::fprintf(stderr, "cannot place %s in %s\n", name.c_str(), copy.Path().c_str());
            return 1;
        }
    }
    return Run(copy.File(files.front()), arguments);
}
