#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FileParser/CDRFileParserTable.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"
#include "SingleFileCopy.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

constexpr uint32_t kPathTreeWord = kTreePath << 2;
constexpr const char* kOverwrittenLog = "may be overwritten";

struct tagVolumeCase {
    tagVolumeFile file;
    int32_t outcome;  // on the recovery and the single-file copy alike
};

// The empty files deleted first leave the records and folder entries that
// the later files take, so those of the deleted files below stay.
const std::vector<tagVolumeFile> kHolders = {{"hold1.txt", "", true}, {"hold2.txt", "", true}};

// A deleted report whose later clusters a newer live file took (a deleted
// spacer took its first ones, so its first cluster is free again), beside a
// deleted file no later file came near and live files around them.
const std::vector<tagVolumeCase>& Files()
{
    // clang-format off
    static const std::vector<tagVolumeCase> kFiles = {
        {{"Old/report.dat", RecoveryFiller(40000, 1), true}, kOutcomeOverwritten},
        {{"before.txt", RecoveryFiller(9000, 2)}, kOutcomeSuccess},
        {{"Old/intact.dat", RecoveryFiller(30000, 3), true}, kOutcomeSuccess},
        {{"after.txt", RecoveryFiller(9000, 4)}, kOutcomeSuccess},
        {{"spacer.bin", RecoveryFiller(4096, 5), true, true}, kOutcomeSuccess},
        {{"newer.txt", RecoveryFiller(8000, 6), false, true}, kOutcomeSuccess},
    };
    // clang-format on
    return kFiles;
}

std::vector<tagVolumeFile> VolumeFiles()
{
    std::vector<tagVolumeFile> files = kHolders;
    for (const tagVolumeCase& file : Files()) files.push_back(file.file);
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

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class OverwrittenCopyTest : public ::testing::TestWithParam<eRecoveryVolume> {};

}  // namespace

// A deleted file whose clusters a live file holds now may come back with
// that file's bytes in place of its own: it is written as it reads, kept,
// told on its row and in one log line, never as recovered whole, on the
// recovery and on the single-file copy alike. A deleted file whose clusters
// are all still free, and every live file, come back byte-exact, unmarked.
TEST_P(OverwrittenCopyTest, ADeletedFileWhoseClustersAreInUseAgainIsKeptWithANote)
{
    InitFileParser();
    CTestFolder folder;
    CScannedRecoveryDisk disk(folder, GetParam(), VolumeFiles());
    if (disk.Skipped()) GTEST_SKIP() << "the tools for this volume do not work here";
    ASSERT_TRUE(disk.Built());
    ASSERT_TRUE(disk.Scan());
    TickWholeTree(disk.Views().pathTree);

    CTestFolder logFolder;
    const std::string log = logFolder.File("recovery.log");
    ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
    GetTarskLogger()->SetLevel(0, 1);
    CTestFolder destination;
    CRecoveryRun run(64);
    const bool ran = run.Run(disk.Adapter(), destination.Path() + "/", kPathTreeWord, disk.Views().Info(), 64);
    GetTarskLogger()->Close();
    ASSERT_TRUE(ran);
    EXPECT_EQ(CountOf(FilesBelow(logFolder.Path())["recovery.log"], kOverwrittenLog), 1u);

    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    std::map<std::string, std::string> written;
    for (const auto& file : FilesBelow(destination.Path())) written[LeafOf(file.first)] = file.second;
    const std::map<std::string, unsigned long long> ids = PathTreeFileIds(disk);

    CTestFolder singles;
    for (const tagVolumeCase& expected : Files()) {
        SCOPED_TRACE(expected.file.path);
        const auto outcome = FindShown(outcomes, expected.file);
        ASSERT_NE(outcome, outcomes.end());
        const std::string& shown = outcome->first;
        EXPECT_EQ(outcome->second, expected.outcome);
        ASSERT_EQ(written.count(shown), 1u);
        const bool exact = expected.outcome == kOutcomeSuccess;
        // An overwritten file's bytes are written as they read, the live
        // file's among them or in place of its own.
        EXPECT_EQ(written.at(shown).size(), expected.file.content.size());
        EXPECT_EQ(written.at(shown) == expected.file.content, exact);

        const auto id = FindShown(ids, expected.file);
        ASSERT_NE(id, ids.end());
        const tagSingleCopy single = CopySingle(disk.Adapter(), id->second, singles.File(shown));
        EXPECT_EQ(single.outcome, expected.outcome) << "the single-file copy";
        EXPECT_TRUE(single.kept) << "the single-file copy";
        EXPECT_TRUE(single.bytes == written.at(shown)) << "the single-file copy differs from the recovery's";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Volumes, OverwrittenCopyTest,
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
