// Test programs whose cases reach files beside them through the walk from "/"
// (the telemetry library the log server loads, the sender program it starts
// beside the executable) are declared with BESIDE (cmake/Tolvarec.cmake), and
// their main asks RunFromTrustedCopy first. When the build folder fails the
// walk (a clone below /tmp, or in a home that nobody may enter), the program
// runs again from a copy in a place that passes, with the named files and its
// pictures (Resources/) beside it; the cases skip with the refusal when no
// place passes.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "TestFolder.h"
#include "TrustedPlace.h"

namespace trusted_copy {

// Set in the copy, so that it never copies itself again.
constexpr char kCopyMark[] = "TOLVAREC_TRUSTED_COPY";

// The program's own name first, then the ":"-separated names of beside.
inline std::vector<std::string> FilesToPlace(const std::string& beside)
{
    std::vector<std::string> names{std::filesystem::read_symlink("/proc/self/exe").filename().string()};
    std::istringstream listed(beside);
    for (std::string name; std::getline(listed, name, ':');) names.push_back(name);
    return names;
}

// A link costs nothing but keeps the file's mode, so only a file that nobody
// else may write and anyone may run is linked; others are copied.
inline bool Place(const std::string& from, const std::string& to)
{
    struct stat info {};
    if (stat(from.c_str(), &info) != 0) return false;
    if ((info.st_mode & 0777) == 0755 && link(from.c_str(), to.c_str()) == 0) return true;
    std::error_code failed;
    return std::filesystem::copy_file(from, to, failed) && chmod(to.c_str(), 0755) == 0;
}

// The pictures and style sheet are read without the check: a plain copy.
inline void PlacePictures(const std::string& to)
{
    const std::string from = TestProgramFolder() + "/Resources";
    std::error_code ignored;
    if (std::filesystem::is_directory(from, ignored)) {
        std::filesystem::copy(from, to + "/Resources", std::filesystem::copy_options::recursive, ignored);
    }
}

// The copy's exit status, or 128 and the signal that ended it.
inline int Run(const std::string& program, const std::vector<std::string>& arguments)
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

}  // namespace trusted_copy

// Call after InitGoogleTest, with every argument the program was given (the
// copy gets GoogleTest's flags too) and the ":"-separated names of the files
// it needs beside it. The copy's exit status when the cases ran there;
// nothing when they are to run in this process: the build folder passes, this
// is the copy, the cases are only listed, or no place passes (they skip).
inline std::optional<int> RunFromTrustedCopy(const std::vector<std::string>& arguments, const std::string& beside)
{
    const std::vector<std::string> files = trusted_copy::FilesToPlace(beside);
    if (::testing::GTEST_FLAG(list_tests) || std::getenv(trusted_copy::kCopyMark) != nullptr ||
        RefusalForUserAndNobody(TestProgramFolder() + "/" + files.front()).empty()) {
        return std::nullopt;
    }
    const tagTrustedPlace place = FindTrustedPlace();
    if (place.folder.empty()) return std::nullopt;
    const CTestFolder copy(place.folder);
    chmod(copy.Path().c_str(), 0755);
    for (const std::string& name : files) {
        if (!trusted_copy::Place(TestProgramFolder() + "/" + name, copy.File(name))) {
            std::fprintf(stderr, "cannot place %s in %s\n", name.c_str(), copy.Path().c_str());
            return 1;
        }
    }
    trusted_copy::PlacePictures(copy.Path());
    return trusted_copy::Run(copy.File(files.front()), arguments);
}
