#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FileParser/CDRFileParserTable.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"
#include "SingleFileCopy.h"

using namespace NORV;

namespace {

constexpr uint32_t kPathTreeWord = kTreePath << 2;
constexpr size_t kMiB = 0x100000;  // 1 MiB

std::string Zeros(size_t bytes) { return std::string(bytes, '\0'); }

// MPEG audio frames after a padding of zeros.
std::string PaddedAudio()
{
    std::string frames;
    while (frames.size() < 9000) frames += std::string("\xFF\xFB\x90\x64", 4) + RecoveryFiller(413, 9);
    return Zeros(1024) + frames;
}

struct tagZeroHeadFile {
    tagVolumeFile file;
    int32_t outcome;  // on the recovery and the single-file copy alike
};

// Real files that open with zeros, beside a file of nothing but zeros, and a
// picture and a wave (named as an alias of its format's row) whose first
// sector was zeroed.
const std::vector<tagZeroHeadFile>& Files()
{
    const std::string text = RecoveryFiller(16400, 1);
    // clang-format off
    static const std::vector<tagZeroHeadFile> kFiles = {
        {{"zhead.dat", Zeros(512) + text}, kOutcomeSuccess},
        {{"zhead.txt", Zeros(512) + text}, kOutcomeSuccess},
        {{"zhead4k.dat", Zeros(4096) + RecoveryFiller(9000, 2)}, kOutcomeSuccess},
        {{"tailonly.dat", Zeros(200000) + "tail bytes"}, kOutcomeSuccess},
        {{"pagefile.sys", Zeros(8192) + RecoveryFiller(60000, 3)}, kOutcomeSuccess},
        {{"old/swapfile.sys", Zeros(8192) + RecoveryFiller(60000, 4), true}, kOutcomeSuccess},
        {{"zhead.mp3", PaddedAudio()}, kOutcomeSuccess},
        {{"zmib.bin", Zeros(kMiB) + RecoveryFiller(5 * kMiB, 5)}, kOutcomeSuccess},
        {{"zhead.jpg", Zeros(512) + RecoveryFiller(9000, 6)}, kOutcomeHeadZeroed},
        {{"zhead.wav", Zeros(512) + RecoveryFiller(9000, 7)}, kOutcomeHeadZeroed},
        {{"zeros.bin", Zeros(9000)}, kOutcomeDataZeroed},
    };
    // clang-format on
    return kFiles;
}

std::vector<tagVolumeFile> VolumeFiles()
{
    std::vector<tagVolumeFile> files;
    for (const tagZeroHeadFile& file : Files()) files.push_back(file.file);
    return files;
}

std::string LeafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The name a volume shows a file under: FAT keeps a deleted file's name
// without its first character.
template <class Map>
typename Map::const_iterator FindShown(const Map& shown, const tagVolumeFile& file)
{
    const std::string name = LeafOf(file.path);
    return std::find_if(shown.begin(), shown.end(), [&](const auto& entry) {
        return entry.first == name || (file.deleted && entry.first.size() == name.size() &&
                                       entry.first.compare(1, std::string::npos, name, 1) == 0);
    });
}

class ZeroHeadCopyTest : public ::testing::TestWithParam<eRecoveryVolume> {};

}  // namespace

// Page files, disk images, databases and padded audio open with zeros: each
// comes back byte-exact on the recovery and on the single-file copy, a
// picture whose head alone is zeros is kept and told damaged, and only a
// file of nothing but zeros is not kept. Both roads tell every file alike.
TEST_P(ZeroHeadCopyTest, FilesThatOpenWithZerosAreKeptOnBothRoads)
{
    InitFileParser();
    CTestFolder folder;
    CScannedRecoveryDisk disk(folder, GetParam(), VolumeFiles());
    if (disk.Skipped()) GTEST_SKIP() << "the tools for this volume do not work here";
    ASSERT_TRUE(disk.Built());
    ASSERT_TRUE(disk.Scan());
    TickWholeTree(disk.Views().pathTree);

    CTestFolder destination;
    CRecoveryRun run(128);
    ASSERT_TRUE(run.Run(disk.Adapter(), destination.Path() + "/", kPathTreeWord, disk.Views().Info(), 128));
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    std::map<std::string, std::string> written;
    for (const auto& file : FilesBelow(destination.Path())) written[LeafOf(file.first)] = file.second;
    const std::map<std::string, unsigned long long> ids = PathTreeFileIds(disk);

    CTestFolder singles;
    for (const tagZeroHeadFile& expected : Files()) {
        SCOPED_TRACE(expected.file.path);
        const auto outcome = FindShown(outcomes, expected.file);
        ASSERT_NE(outcome, outcomes.end());
        const std::string& shown = outcome->first;
        EXPECT_EQ(outcome->second, expected.outcome);
        const bool kept = expected.outcome != kOutcomeDataZeroed;
        ASSERT_EQ(written.count(shown), kept ? 1u : 0u);
        if (kept) {
            EXPECT_TRUE(written.at(shown) == expected.file.content) << "not byte-exact";
        }

        const auto id = FindShown(ids, expected.file);
        ASSERT_NE(id, ids.end());
        const tagSingleCopy single = CopySingle(disk.Adapter(), id->second, singles.File(shown));
        EXPECT_EQ(single.outcome, expected.outcome) << "the single-file copy";
        EXPECT_EQ(single.kept, kept);
        if (kept) {
            EXPECT_TRUE(single.bytes == expected.file.content) << "the single copy is not byte-exact";
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Volumes, ZeroHeadCopyTest,
    ::testing::Values(eRecoveryVolume::kFat32, eRecoveryVolume::kExfat, eRecoveryVolume::kNtfs),
    [](const ::testing::TestParamInfo<eRecoveryVolume>& info) {
        switch (info.param) {
        case eRecoveryVolume::kFat32: return std::string("Fat32");
        case eRecoveryVolume::kExfat: return std::string("Exfat");
        case eRecoveryVolume::kNtfs: break;
        }
        return std::string("Ntfs");
    });
// clang-format on
