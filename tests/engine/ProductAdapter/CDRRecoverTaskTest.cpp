#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecoveryDisks.h"
#include "RecoveryRun.h"

using namespace NORV;

namespace {

constexpr uint32_t kPathTreeWord = kTreePath << 2;

struct tagVolumeCase {
    const char* why;
    eRecoveryVolume kind;
};

class RecoverTaskTest : public ::testing::TestWithParam<tagVolumeCase> {};

// Whether a recovered name stands for `name`: a deleted FAT entry loses its first character.
bool SameName(const std::string& recovered, const std::string& name)
{
    return recovered.size() == name.size() && recovered.compare(1, std::string::npos, name, 1, std::string::npos) == 0;
}

bool HasRecoveredCopy(const std::map<std::string, std::string>& recovered, const std::string& name,
                      const std::string& content)
{
    for (const auto& file : recovered) {
        const std::string leaf = file.first.substr(file.first.rfind('/') + 1);
        if (SameName(leaf, name) && file.second == content) return true;
    }
    return false;
}

}  // namespace

TEST_P(RecoverTaskTest, TickedFilesComeBackByteForByte)
{
    const tagVolumeCase& c = GetParam();
    CTestFolder folder;
    const std::vector<tagVolumeFile> files = {
        {"a.bin", RecoveryFiller(3000, 1)},
        // Over 4 MiB: copied in 1-MiB blocks.
        {"big.bin", RecoveryFiller(5 * 1024 * 1024 + 77, 2)},
        {"Docs/notes.txt", RecoveryFiller(700, 3)},
        {"Docs/old.bin", RecoveryFiller(9000, 4), true},
        {"empty.txt", std::string()},
    };
    CScannedRecoveryDisk disk(folder, c.kind, files);
    if (disk.Skipped()) GTEST_SKIP() << "the tools for this volume do not work here";
    ASSERT_TRUE(disk.Built());
    ASSERT_TRUE(disk.Scan());
    TickWholeTree(disk.Views().pathTree);

    CTestFolder destination;
    CRecoveryRun run(256);
    ASSERT_TRUE(run.Run(disk.Adapter(), destination.Path() + "/", kPathTreeWord, disk.Views().Info(), 5));

    const std::map<std::string, std::string> recovered = FilesBelow(destination.Path());
    for (const tagVolumeFile& file : files) {
        SCOPED_TRACE(file.path);
        if (file.content.empty()) continue;
        const std::string name = file.path.substr(file.path.rfind('/') + 1);
        EXPECT_TRUE(HasRecoveredCopy(recovered, name, file.content));
    }
    // Every file with content was written whole and reported so.
    unsigned ok = 0;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) {
        for (const tagVolumeFile& file : files) {
            const std::string name = file.path.substr(file.path.rfind('/') + 1);
            if (file.content.empty() || !SameName(outcome.name, name)) continue;
            EXPECT_EQ(outcome.outcome, kOutcomeSuccess) << outcome.name;
            EXPECT_EQ(outcome.size, file.content.size()) << outcome.name;
            ++ok;
        }
    }
    EXPECT_GE(ok, 4u);
    EXPECT_GE(run.progress.bytesDone, 5u * 1024 * 1024 + 77 + 3000 + 700 + 9000);
    unsigned long long total = 0;
    unsigned long long left = 0;
    disk.Adapter().GetRecoverProgress(total, left);
    EXPECT_EQ(total, 5u);
}

INSTANTIATE_TEST_SUITE_P(Volumes, RecoverTaskTest,
                         ::testing::Values(tagVolumeCase{"FAT32", eRecoveryVolume::kFat32},
                                           tagVolumeCase{"exFAT", eRecoveryVolume::kExfat},
                                           tagVolumeCase{"NTFS", eRecoveryVolume::kNtfs}),
                         [](const ::testing::TestParamInfo<tagVolumeCase>& info) {
                             return std::string(info.param.kind == eRecoveryVolume::kFat32   ? "Fat32"
                                                : info.param.kind == eRecoveryVolume::kExfat ? "Exfat"
                                                                                             : "Ntfs");
                         });
