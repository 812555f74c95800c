#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Common/CDRPartition.h"
#include "FailingReadHolder.h"
#include "FileSystem/IDRFileSystem.h"
#include "NobodyHome.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"
#include "vessgrid/vessgrid.h"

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

    // A dated folder not made yet, as the pages name it: the drive check
    // (the machine's own, no stand-in) looks at the nearest folder there is.
    CTestFolder destination;
    CRecoveryRun run(256);
    ASSERT_TRUE(
        run.Run(disk.Adapter(), destination.Path() + "/2024-01-02 03.04.05/", kPathTreeWord, disk.Views().Info(), 5));
    EXPECT_EQ(run.endState, kTaskFinished);

    const std::map<std::string, std::string> recovered = FilesBelow(destination.Path());
    for (const tagVolumeFile& file : files) {
        SCOPED_TRACE(file.path);
        if (file.content.empty()) continue;
        const std::string name = file.path.substr(file.path.rfind('/') + 1);
        EXPECT_TRUE(HasRecoveredCopy(recovered, name, file.content));
    }
    // Every file was written whole and reported so, the empty one too (the
    // exFAT walk lists no empty file).
    unsigned ok = 0;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) {
        for (const tagVolumeFile& file : files) {
            const std::string name = file.path.substr(file.path.rfind('/') + 1);
            if (!SameName(outcome.name, name)) continue;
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

namespace {

tagDestinationVolume g_destination;

bool DescribeAsGiven(const char*, tagDestinationVolume& out)
{
    out = g_destination;
    return true;
}

// A scanned FAT32 disk with its tree ticked, to be recovered where it must not be.
class RecoveryRefusalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<tagVolumeFile> files = {
            {"a.bin", RecoveryFiller(3000, 1)}, {"Docs/b.txt", RecoveryFiller(700, 2)}, {"empty.txt", std::string()}};
        m_disk = std::make_unique<CScannedRecoveryDisk>(m_folder, eRecoveryVolume::kFat32, files);
        ASSERT_TRUE(m_disk->Built());
        ASSERT_TRUE(m_disk->Scan());
        TickWholeTree(m_disk->Views().pathTree);
    }
    void TearDown() override { SetDestinationDescriber(nullptr); }

    // The recovery ends as failed, writes nothing, counts each of the three
    // files as not written (with the refusal's outcome) and logs why.
    void ExpectRefused(const std::string& destination, const std::string& written, const std::string& why,
                       int32_t refused = kOutcomeFailure)
    {
        CTestFolder logFolder;
        const std::string log = logFolder.File("recovery.log");
        ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
        GetTarskLogger()->SetLevel(0, 1);
        CRecoveryRun run(16);
        ASSERT_TRUE(run.Run(m_disk->Adapter(), destination, kPathTreeWord, m_disk->Views().Info(), 3));
        GetTarskLogger()->Close();
        EXPECT_NE(FilesBelow(logFolder.Path())["recovery.log"].find(why), std::string::npos);
        EXPECT_EQ(run.endState, kTaskFailed);
        EXPECT_TRUE(FilesBelow(written).empty());
        ASSERT_EQ(run.Outcomes().size(), 3u);
        for (const tagRecoveryOutcome& outcome : run.Outcomes()) EXPECT_EQ(outcome.outcome, refused) << outcome.name;
        unsigned long long total = 0;
        unsigned long long left = 9;
        m_disk->Adapter().GetRecoverProgress(total, left);
        EXPECT_EQ(left, 0u) << "every file was handled";
    }

    CTestFolder m_folder;
    std::unique_ptr<CScannedRecoveryDisk> m_disk;
};

}  // namespace

TEST_F(RecoveryRefusalTest, ADestinationThatCannotBeUsedFailsEveryFile)
{
    const std::string file = m_folder.Write("not-a-folder", "x");
    ExpectRefused(file + "/", m_folder.File("nothing"), "cannot be opened as a folder");
    // A missing folder is made (the dated one always is); a relative path never is.
    ExpectRefused("missing/", m_folder.File("nothing"), "cannot be opened as a folder");
}

// However the recovery was started, it checks the destination itself.
TEST_F(RecoveryRefusalTest, NothingIsWrittenOntoTheScannedDrive)
{
    struct stat disk {};
    ASSERT_EQ(stat(m_folder.File("disk.img").c_str(), &disk), 0);
    tagPartition_Information scanned{};
    ASSERT_TRUE(CDRPartition(m_disk->Adapter().GetScanPartitionInformation()).GetPartitionInformation(&scanned));
    ASSERT_FALSE(std::all_of(scanned.volumeGuid, scanned.volumeGuid + 16, [](unsigned char b) { return b == 0; }))
        << "the scanned volume has identifiers";
    struct tagCase {
        const char* why;
        tagDestinationVolume destination;
    };
    tagCase kCases[] = {{"the scanned image mounted through a loop device", {}},
                        {"a volume with the scanned volume's identifiers", {}}};
    const diskarb::StorageExtent image{disk.st_dev, disk.st_ino, 0, diskarb::StorageExtent::kToTheEnd};
    kCases[0].destination.storage = diskarb::StorageTrace{diskarb::eStorageKind::kTraced, {image}};
    kCases[1].destination.storage = diskarb::StorageTrace{diskarb::eStorageKind::kNoBlockDevice, {}};
    kCases[1].destination.described = true;
    std::memcpy(kCases[1].destination.volumeId, scanned.volumeGuid, 16);
    SetDestinationDescriber(&DescribeAsGiven);
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        g_destination = c.destination;
        CTestFolder destination;
        // The page says why once, from this outcome.
        ExpectRefused(destination.Path() + "/", destination.Path(), "lies on the drive being recovered",
                      kOutcomeOnScannedDrive);
        int same = 0;
        long long kind = 0;
        char path[] = "/anywhere";
        EXPECT_EQ(m_disk->Adapter().IsSavePathSameAsScanDrive(path, nullptr, nullptr, same, kind), 1);
    }
}

namespace {

// A chosen folder relinked while the recovery checks it: the describer
// moves the folder the recovery opened away and puts a new one in its
// place, then tells a folder on the scanned drive by its identity.
struct tagRelinked {
    std::string chosen;
    std::string moved;
    struct stat opened {};
    diskarb::StorageTrace scannedDrive;
};
tagRelinked g_relinked;

bool DescribeAfterRelinking(const char* path, tagDestinationVolume& out)
{
    if (::rename(g_relinked.chosen.c_str(), g_relinked.moved.c_str()) == 0) ::mkdir(g_relinked.chosen.c_str(), 0755);
    struct stat seen {};
    const bool opened =
        ::stat(path, &seen) == 0 && seen.st_dev == g_relinked.opened.st_dev && seen.st_ino == g_relinked.opened.st_ino;
    out = tagDestinationVolume();
    out.storage = opened ? g_relinked.scannedDrive : diskarb::StorageTrace{diskarb::eStorageKind::kNoBlockDevice, {}};
    return true;
}

}  // namespace

// The folder the recovery holds open is the one judged, not the path's
// text: a path relinked to another drive after the folder was opened does
// not let files into the opened folder on the scanned drive.
TEST_F(RecoveryRefusalTest, TheOpenedFolderIsJudgedNotThePathsText)
{
    struct stat disk {};
    ASSERT_EQ(stat(m_folder.File("disk.img").c_str(), &disk), 0);
    const diskarb::StorageExtent image{disk.st_dev, disk.st_ino, 0, diskarb::StorageExtent::kToTheEnd};
    CTestFolder destination;
    g_relinked.chosen = destination.MakeFolder("chosen");
    g_relinked.moved = destination.File("moved");
    ASSERT_EQ(stat(g_relinked.chosen.c_str(), &g_relinked.opened), 0);
    g_relinked.scannedDrive = diskarb::StorageTrace{diskarb::eStorageKind::kTraced, {image}};
    SetDestinationDescriber(&DescribeAfterRelinking);
    ExpectRefused(g_relinked.chosen + "/", g_relinked.moved, "lies on the drive being recovered",
                  kOutcomeOnScannedDrive);
    EXPECT_TRUE(FilesBelow(g_relinked.chosen).empty());
}

// The source is overwritten after the scan: its boot sector no longer names
// the scanned volume, so the recovery copies nothing and says why, rather
// than writing the new bytes under the old names.
TEST_F(RecoveryRefusalTest, AVolumeChangedSinceTheScanIsNotCopied)
{
    tagPartition_Information scanned{};
    ASSERT_TRUE(CDRPartition(m_disk->Adapter().GetScanPartitionInformation()).GetPartitionInformation(&scanned));
    struct tagCase {
        const char* why;
        unsigned long long offset;  // in the volume
        std::string bytes;
    };
    const tagCase kCases[] = {
        {"another serial number", 67, std::string("\x01\x02\x03\x04", 4)},
        {"the boot sector zeroed", 0, std::string(512, '\0')},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::FILE* disk = std::fopen(m_folder.File("disk.img").c_str(), "r+b");
        ASSERT_NE(disk, nullptr);
        ASSERT_EQ(std::fseek(disk, static_cast<long>(scanned.startOffset + c.offset), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), disk), c.bytes.size());
        ASSERT_EQ(std::fclose(disk), 0);
        CTestFolder destination;
        ExpectRefused(destination.Path() + "/2024-01-02 03.04.05/", destination.Path(),
                      "the scanned volume changed since the scan", kOutcomeSourceChanged);
    }
}

// The drive is cut after the scan, the volume's boot sector kept: what lies
// past the new end reads as zeros, so the recovery measures the drive again
// and copies nothing.
TEST_F(RecoveryRefusalTest, ADriveCutSinceTheScanIsNotCopied)
{
    tagPartition_Information scanned{};
    ASSERT_TRUE(CDRPartition(m_disk->Adapter().GetScanPartitionInformation()).GetPartitionInformation(&scanned));
    ASSERT_EQ(truncate(m_folder.File("disk.img").c_str(), static_cast<off_t>(scanned.startOffset + 1024 * 1024)), 0);
    CTestFolder destination;
    ExpectRefused(destination.Path() + "/2024-01-02 03.04.05/", destination.Path(),
                  "the drive is now smaller than the volume the scan found", kOutcomeSourceChanged);
}

// The scanned disk went after the scan, pulled out or no longer answering
// while it keeps its size: nothing more is read from it, no file is made,
// and no destination is blamed for it: the check says the source is gone,
// not that the folder lies on the scanned drive. The check and the files say
// which of the two it was.
TEST_F(RecoveryRefusalTest, ADiskThatWentSinceTheScanIsNotReadAndNoDestinationIsBlamed)
{
    struct tagCase {
        const char* name;
        eDiskGoes how;
        const char* why;
        int32_t outcome;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"pulled out",      eDiskGoes::kPulledOut,      "the source disk was disconnected", kOutcomeSourceLost},
        {"stops answering", eDiskGoes::kStopsAnswering, "the source disk stopped answering", kOutcomeSourceSilent},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        const eDiskGoes how = c.how;
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const CDRRefPtr<IDRFileHandle> device =
            FileHandleOf(CDRRefPtr<IDRFileSystem>::Adopt(m_disk->Adapter().GetScanFileSystem()).Get());
        ASSERT_TRUE(device);
        ASSERT_TRUE(PullOut(*device, 0, how));

        CTestFolder destination;
        std::string path = destination.Path();
        int same = 0;
        long long kind = 0;
        EXPECT_EQ(m_disk->Adapter().IsSavePathSameAsScanDrive(&path[0], nullptr, nullptr, same, kind),
                  kSavePathSourceGone);
        const std::string recorded = GetTarskException()->GetExceptionMsg();
        EXPECT_NE(recorded.find(c.why), std::string::npos) << "the check says: " << recorded;
        ExpectRefused(destination.Path() + "/2024-01-02 03.04.05/", destination.Path(), c.why, c.outcome);
    }
}

// Run as root for a user, the recovery makes and opens its destination with
// the user's rights: a link in the chosen path to a folder of root's leads
// nowhere, and what lands in the user's own folder is the user's.
TEST_F(RecoveryRefusalTest, AsRootForAUserTheDestinationIsWrittenWithTheUsersRights)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    struct tagCase {
        const char* why;
        std::string (CNobodyHome::*target)() const;
        const char* below;  // the part of the destination still to make
        bool written;
    };
    const tagCase kCases[] = {
        {"a folder of root's the user may not enter", &CNobodyHome::RootOnly, "", false},
        {"a folder of root's the user may enter but not write", &CNobodyHome::RootShared, "2024-01-02 03.04.05/",
         false},
        {"the user's own folder", &CNobodyHome::Home, "2024-01-02 03.04.05/", true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CNobodyHome nobody;
        ASSERT_TRUE(nobody.Made());
        const std::string destination = nobody.LinkInHome("Recovered", (nobody.*c.target)()) + "/" + c.below;
        if (!c.written) {
            ExpectRefused(destination, (nobody.*c.target)(), "cannot be opened as a folder");
            EXPECT_TRUE(CNobodyHome::Empty(nobody.RootOnly()));
            EXPECT_TRUE(CNobodyHome::Empty(nobody.RootShared()));
            continue;
        }
        CRecoveryRun run(16);
        ASSERT_TRUE(run.Run(m_disk->Adapter(), destination, kPathTreeWord, m_disk->Views().Info(), 3));
        EXPECT_EQ(run.endState, kTaskFinished);
        const std::string dated = nobody.Home() + "/" + c.below;
        const std::map<std::string, std::string> written = FilesBelow(dated);
        EXPECT_EQ(written.size(), 3u);
        EXPECT_EQ(CNobodyHome::Owner(dated), CScopedUserRights::NobodyId());
        for (const auto& file : written) {
            SCOPED_TRACE(file.first);
            EXPECT_EQ(CNobodyHome::Owner(dated + file.first), CScopedUserRights::NobodyId());
            const size_t slash = file.first.rfind('/');
            const std::string folder = slash == std::string::npos ? dated : dated + file.first.substr(0, slash);
            EXPECT_EQ(CNobodyHome::Owner(folder), CScopedUserRights::NobodyId());
        }
    }
}

// An image cut short (a copy that stopped early) holds the start of a file
// but not its end: the copy is written, with zeros for the missing part, and
// reported as damaged.
TEST(TruncatedImage, AFileRunningPastTheEndIsDamaged)
{
    CTestFolder folder;
    const std::vector<tagVolumeFile> files = {{"a.bin", RecoveryFiller(3000, 1)},
                                              {"big.bin", RecoveryFiller(5 * 1024 * 1024, 2)}};
    CScannedRecoveryDisk disk(folder, eRecoveryVolume::kFat32, files);
    ASSERT_TRUE(disk.Built());
    // The volume starts at 1 MiB; its data area soon after: big.bin runs past 4 MiB.
    ASSERT_EQ(truncate(folder.File("disk.img").c_str(), 4 * 1024 * 1024), 0);
    ASSERT_TRUE(disk.Scan());
    TickWholeTree(disk.Views().pathTree);

    CTestFolder destination;
    CRecoveryRun run(16);
    ASSERT_TRUE(run.Run(disk.Adapter(), destination.Path() + "/", kPathTreeWord, disk.Views().Info(), 2));
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    EXPECT_EQ(outcomes, (std::map<std::string, int32_t>{{"a.bin", kOutcomeSuccess}, {"big.bin", kOutcomeDamaged}}));
    std::map<std::string, std::string> written;
    for (const auto& file : FilesBelow(destination.Path()))
        written[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    EXPECT_EQ(written["a.bin"], files[0].content);
    EXPECT_EQ(written["big.bin"].size(), files[1].content.size()) << "the partial file stays";
}
