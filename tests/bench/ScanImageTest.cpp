// scan_image says how its scan ended and exits with a status of its own when
// the scan lost its source, so that a script tells the figures of a scan cut
// short from those of a whole one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DiskImageTools.h"
#include "TestFolder.h"

extern char** environ;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

struct tagRun {
    int status = -1;  // the exit status; -1 when the program did not end normally
    std::string output;
};

// The program run over image into a new folder beside it, its output kept.
tagRun RunScanImage(const CTestFolder& folder, const std::string& image)
{
    const std::string out = folder.File("out.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {SCAN_IMAGE_PROGRAM, "--mode", "deep", image, folder.File("recovered")};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    tagRun run;
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, SCAN_IMAGE_PROGRAM, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {}
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    std::ifstream text(out);
    run.output.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
    return run;
}

TEST(ScanImage, SaysHowTheScanEndedAndFailsWhenItLostItsSource)
{
    struct tagCase {
        const char* why;
        bool cut;
        const char* end;
        int status;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a whole FAT32 volume", false, "scan end: complete\n", 0},
        {"the volume cut to 1 MiB, its boot sector intact", true, "scan end: source lost\n", 3},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder folder;
        const std::string image = folder.File("volume.img");
        ASSERT_TRUE(MakeFat32Image(image, 40 * kMiB, 512, 1));
        if (c.cut) {
            ASSERT_EQ(::truncate(image.c_str(), static_cast<off_t>(kMiB)), 0);
        }
        const tagRun run = RunScanImage(folder, image);
        EXPECT_NE(run.output.find(c.end), std::string::npos) << run.output;
        EXPECT_EQ(run.status, c.status) << run.output;
    }
}

}  // namespace
