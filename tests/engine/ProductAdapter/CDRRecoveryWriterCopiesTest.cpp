// What the recovery writer keeps of a file's copies: candidate streams, damaged,
// short and zero copies, a carved file whose signature is gone, and a copy
// killed midway.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileSystem/CDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FileSystemCommon/CDRFileStreamBase.h"
#include "ProductAdapter/CDRRecoveryWriter.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "RawImageStore.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"
#include "RecoveryWriterBed.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "SingleFileCopy.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

// A file system that offers streams of the sizes given, one per request,
// raising the request index while more are left; index -2 gives the last resort.
class CScriptedFileSystem final : public CDRFileSystem {
public:
    CScriptedFileSystem(std::vector<long long> sizes, long long lastResort)
        : CDRFileSystem(nullptr, nullptr, 0, 0, 0), m_sizes(std::move(sizes)), m_lastResort(lastResort)
    {
    }
    IDRFileStream* GetStream(IDRFileInfo*, int& index) override
    {
        ++requests;
        if (index == -2) return m_lastResort >= 0 ? Stream(m_lastResort) : nullptr;
        const size_t k = index < 0 ? 0 : static_cast<size_t>(index);
        if (k >= m_sizes.size()) return nullptr;
        if (k + 1 < m_sizes.size()) index = static_cast<int>(k + 1);
        return Stream(m_sizes[k]);
    }
    int requests = 0;

private:
    static IDRFileStream* Stream(long long size)
    {
        const std::string bytes(static_cast<size_t>(size), 's');
        return CreateBufferIndexStream(bytes.data(), size);
    }
    std::vector<long long> m_sizes;
    long long m_lastResort;
};

// A raw volume that offers every file three times, as a file system does
// for a deleted file whose first cluster it cannot tell for sure.
class CThreeCopiesFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E57;
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index >= 3) return nullptr;
        index = index < 0 ? 1 : index + 1;
        int whole = -1;
        return CDRFileSystem::GetStream(record, whole);
    }
};

// One file of the damaged volume: the stream its file system offers for it
// (none when streamBytes is -1) and what the recovery must make of it.
struct tagDamageCase {
    const char* name;
    unsigned long long recordBytes;
    long long streamBytes;
    eDamage damage;
    int32_t outcome;
    long long writtenBytes;  // -1: no copy is kept
    const char* logged;      // the reason in the log; null when nothing is wrong
};

// Past 4 MiB a file is copied in blocks of 1 MiB.
constexpr long long kMiB = 0x100000;  // 1 MiB
// The damaged volume claims room for its largest file.
constexpr unsigned long long kDamagedVolumeBytes = 0x1000000;  // 16 MiB

// A copy not one byte of which could be read is not kept; one whose read
// failed partway is kept as far as it was read.
// clang-format off
const tagDamageCase kDamageCases[] = {
    {"sound.bin", 100, 100, eDamage::kNone, kOutcomeSuccess, 100, nullptr},
    {"short.bin", 100, 60, eDamage::kNone, kOutcomeDamaged, 60, "is short: its last 40 bytes were not found"},
    {"zero-filled.bin", 100, 100, eDamage::kZeroFilled, kOutcomeUnreadable, -1, "none of its data could be read"},
    {"unreadable.bin", 100, 100, eDamage::kUnreadableSectors, kOutcomeUnreadable, -1, "none of its data"},
    {"read-fails.bin", 100, 100, eDamage::kReadFails, kOutcomeUnreadable, -1, "none of its data could be read"},
    {"cut.bin", 5 * kMiB, 5 * kMiB, eDamage::kReadFailsPastHead, kOutcomeDamaged, kMiB, "its data could not be read to the end"},
    {"empty.bin", 0, -1, eDamage::kNone, kOutcomeSuccess, 0, nullptr},
    {"no-data.bin", 100, -1, eDamage::kNone, kOutcomeFailure, -1, "offers no data"},
};
// clang-format on

// A volume whose files read as the damage cases say, one stream each.
class CDamagedFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E58;
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index != -1) return nullptr;
        for (const tagDamageCase& c : kDamageCases)
            if (GetFileName(record) == c.name && c.streamBytes >= 0)
                return new CDamagedStream(c.streamBytes, c.damage, GetFileHandle());
        return nullptr;
    }
};

// A raw volume that offers each file once, read from its sectors.
class CPlainFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E59;
};

// A volume that offers each file whole as 'd' bytes, whose read past the
// first block tells the pipe given and then waits to be killed: a recovery
// caught in the middle of a file.
class CStallingFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E5C;
    static int& TellFd()
    {
        static int fd = -1;
        return fd;
    }
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index != -1) return nullptr;
        return new CStallingStream(static_cast<long long>(record->GetFileSize()));
    }

private:
    class CStallingStream final : public CDRFileStreamBase {
    public:
        explicit CStallingStream(long long size) : m_size(size) {}
        long long GetSize() override { return m_size; }
        bool SetSize(long long) override { return true; }
        int Read(long long offset, void* buffer, unsigned int length) override
        {
            if (!InBounds(offset, length, m_size)) return -1;
            if (offset > 0) {
                const char mid = 'm';
                if (write(TellFd(), &mid, 1) != 1) return -1;
                for (;;) pause();
            }
            std::memset(buffer, 'd', length);
            return 0;
        }
        bool SetTmpBufferSize(int) override { return true; }
        int GetTmpBufferSize() override { return 0; }
        long long GetSector(long long) override { return -1; }

    private:
        long long m_size;
    };
};

std::vector<long long> SizesOf(const std::vector<CDRRefPtr<IDRFileStream>>& streams)
{
    std::vector<long long> sizes;
    for (const auto& stream : streams) sizes.push_back(stream->GetSize());
    return sizes;
}

TEST(CandidateStreams, ExactSizesFirstElseTheClosest)
{
    struct tagCase {
        const char* why;
        unsigned long long recordSize;
        std::vector<long long> offered;
        long long lastResort;
        std::vector<long long> expected;
    };
    const tagCase kCases[] = {
        {"three exact candidates, all written", 100, {100, 100, 100}, -1, {100, 100, 100}},
        {"a whole one beats any near one", 100, {97, 100}, -1, {100}},
        // Streams come in whole sectors: a longer one holds the whole file.
        {"a longer stream holds the file", 10, {12}, -1, {12}},
        {"longer streams are all whole candidates", 100, {130, 97, 512}, -1, {130, 512}},
        {"within 8 bytes beats further off", 100, {60, 97}, -1, {97}},
        {"a near one is kept", 100, {97, 60}, -1, {97}},
        {"of two short ones the first stays", 100, {60, 90}, -1, {60}},
        {"nothing offered: the last resort", 100, {}, 40, {40}},
        {"nothing at all", 100, {}, -1, {}},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CScriptedFileSystem> fs =
            CDRRefPtr<CScriptedFileSystem>::Adopt(new CScriptedFileSystem(c.offered, c.lastResort));
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
        record->SetFileSize(c.recordSize);
        EXPECT_EQ(SizesOf(CollectCandidateStreams(fs.Get(), record.Get(), eCandidateMode::kAll)), c.expected);
    }
}

TEST(CandidateStreams, AnItemStreamStopsAtTheFirstExactOne)
{
    CDRRefPtr<CScriptedFileSystem> fs =
        CDRRefPtr<CScriptedFileSystem>::Adopt(new CScriptedFileSystem({97, 100, 100, 100}, 5));
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    record->SetFileSize(100);
    EXPECT_EQ(SizesOf(CollectCandidateStreams(fs.Get(), record.Get(), eCandidateMode::kFirstExact)),
              (std::vector<long long>{100}));
    EXPECT_EQ(fs->requests, 2);
}

TEST(RecoveryWriterCopies, EachCandidateStreamGetsAFileOfItsOwn)
{
    const std::string image = SectorImage();
    CScriptedVolume<CThreeCopiesFileSystem> volume(image);
    volume.Raw().Add(-1, kDRFileTypeFile, "a.jpg", 5, 700, true);
    ASSERT_TRUE(volume.ScanAndTickAll());

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), 1));
    std::map<std::string, std::string> byName;
    for (const auto& file : FilesBelow(destination.Path()))
        byName[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    const std::string content = image.substr(5 * 512, 700);
    EXPECT_EQ(byName, (std::map<std::string, std::string>{
                          {"a.jpg", content}, {"a_Copy_(1).jpg", content}, {"a_Copy_(1)_Copy_(2).jpg", content}}));
    ASSERT_EQ(run.Outcomes().size(), 1u);
    EXPECT_EQ(run.Outcomes()[0].outcome, kOutcomeSuccess);
    EXPECT_EQ(run.Outcomes()[0].extension, MakeFileTypeId("jpg"));
    EXPECT_EQ(run.progress.bytesDone, 700u);
}

// A copy with zeros in place of unreadable data, or shorter than its file,
// is no recovered file: the page must show it as failed.
TEST(RecoveryWriterCopies, DamagedAndShortCopiesAreNoSuccess)
{
    CScriptedVolume<CDamagedFileSystem> volume(SectorImage(), kDamagedVolumeBytes);
    for (const tagDamageCase& c : kDamageCases) volume.Raw().Add(-1, kDRFileTypeFile, c.name, 2, c.recordBytes);
    ASSERT_TRUE(volume.ScanAndTickAll());
    CTestFolder logFolder;
    const std::string log = logFolder.File("recovery.log");
    ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
    GetTarskLogger()->SetLevel(0, 1);

    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(
        run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), std::size(kDamageCases)));
    EXPECT_EQ(run.endState, kTaskFinished);
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    std::map<std::string, std::string> written;
    for (const auto& file : FilesBelow(destination.Path()))
        written[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    GetTarskLogger()->Close();
    std::istringstream lines(FilesBelow(logFolder.Path())["recovery.log"]);
    std::map<std::string, std::string> reasons;
    for (std::string line; std::getline(lines, line);)
        for (const tagDamageCase& c : kDamageCases)
            if (line.find(std::string("\"") + c.name + "\"") != std::string::npos) reasons[c.name] += line;
    for (const tagDamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(outcomes.count(c.name));
        EXPECT_EQ(outcomes[c.name], c.outcome);
        // A partial file stays; one with nothing read does not.
        ASSERT_EQ(written.count(c.name), c.writtenBytes < 0 ? 0u : 1u);
        if (c.writtenBytes >= 0) {
            EXPECT_EQ(written[c.name].size(), static_cast<size_t>(c.writtenBytes));
        }
        if (c.logged) {
            EXPECT_NE(reasons[c.name].find(c.logged), std::string::npos) << reasons[c.name];
        } else {
            EXPECT_EQ(reasons[c.name], "");
        }
    }
}

// The single-file copy judges each damaged file as the recovery does: the
// same outcome, so the same row text, and a copy kept on one road is kept,
// as long, on the other.
TEST(RecoveryWriterCopies, TheSingleCopyJudgesEachDamagedFileAsTheRecoveryDoes)
{
    CScriptedVolume<CDamagedFileSystem> volume(SectorImage(), kDamagedVolumeBytes);
    for (const tagDamageCase& c : kDamageCases) volume.Raw().Add(-1, kDRFileTypeFile, c.name, 2, c.recordBytes);
    ASSERT_TRUE(volume.ScanAndTickAll());
    CTestFolder destination;
    CRecoveryRun run;
    ASSERT_TRUE(
        run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), std::size(kDamageCases)));
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    const std::map<std::string, unsigned long long> ids = PathTreeFileIds(volume.Adapter(), volume.PathTree());
    CTestFolder singles;
    for (const tagDamageCase& c : kDamageCases) {
        // A file without a stream is refused by the page before the engine copies.
        if (c.streamBytes < 0) continue;
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ids.count(c.name), 1u);
        const tagSingleCopy single = CopySingle(volume.Adapter(), ids.at(c.name), singles.File(c.name));
        EXPECT_EQ(single.outcome, outcomes[c.name]);
        EXPECT_EQ(single.kept, c.writtenBytes >= 0);
        if (single.kept) {
            EXPECT_EQ(single.bytes.size(), static_cast<size_t>(c.writtenBytes));
        }
    }
}

// A recovery killed in the middle of a file, by a signal no program can
// catch: what it leaves in the destination has a part's name, never the
// file's, so no one takes it for the file.
TEST(RecoveryWriterCopies, ARecoveryKilledMidFileLeavesOnlyAPartName)
{
    constexpr int kWaitMs = 30000;
    CScriptedVolume<CStallingFileSystem> volume(SectorImage(), 0x1000000);  // 16 MiB
    volume.Raw().Add(-1, kDRFileTypeFile, "big.bin", 2, 0x600000);          // 6 MiB: copied in 1 MiB blocks
    ASSERT_TRUE(volume.ScanAndTickAll());
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    CTestFolder destination;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The walk on this thread: a child holds no other thread of its parent's.
        CStallingFileSystem::TellFd() = ends[1];
        tagRecoverProgessInfo progress;
        tagTreeListInfo views = volume.Views();
        volume.Adapter().RecoverFile(tagCALLFUNCTIONPARA{kPathTreeWord}, &views, views.pPathTree->GetRootItem(),
                                     (destination.Path() + "/").c_str(), &progress, "");
        _exit(0);
    }
    close(ends[1]);
    pollfd told{ends[0], POLLIN, 0};
    const bool midFile = poll(&told, 1, kWaitMs) == 1;
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ends[0]);
    ASSERT_TRUE(midFile) << "the recovery never reached the middle of big.bin";
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::map<std::string, std::string> left = FilesBelow(destination.Path());
    EXPECT_EQ(left.size(), 1u);
    for (const auto& file : left) {
        const std::string name = file.first.substr(file.first.rfind('/') + 1);
        EXPECT_TRUE(IsPartName(name)) << file.first;
        EXPECT_EQ(file.second, std::string(0x100000, 'd')) << "the first block, written before the kill";
    }
}

// A raw volume with the given files (name, type, first sector, size), every
// one recovered: each file's outcome and each written file's bytes, by name.
struct tagPlainFile {
    const char* name;
    int type;
    long long sector;
    long long size;
};

struct tagPlainRecovery {
    std::map<std::string, int32_t> outcomes;
    std::map<std::string, std::string> written;
};

tagPlainRecovery RecoverPlainVolume(const std::string& image, const std::vector<tagPlainFile>& files)
{
    InitFileParser();
    CScriptedVolume<CPlainFileSystem> volume(image);
    for (const tagPlainFile& file : files) volume.Raw().Add(-1, file.type, file.name, file.sector, file.size);
    tagPlainRecovery recovery;
    EXPECT_TRUE(volume.ScanAndTickAll());
    CTestFolder destination;
    CRecoveryRun run;
    EXPECT_TRUE(run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(),
                        static_cast<unsigned>(files.size())));
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) recovery.outcomes[outcome.name] = outcome.outcome;
    for (const auto& file : FilesBelow(destination.Path()))
        recovery.written[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    return recovery;
}

// Sector 2 still holds a PDF's start; sectors 4 and 5 were overwritten with
// zeros, sector 8 on holds other data.
std::string OverwrittenImage()
{
    std::string image = SectorImage();
    image.replace(2 * 512, 8, "%PDF-1.4");
    image.replace(4 * 512, 2 * 512, std::string(2 * 512, '\0'));
    return image;
}

// A file the scan found by its content signature is checked against it once
// copied: one that no longer starts with that signature (the source was
// overwritten since the scan) is not kept and says so. A file found through
// its directory is not judged by its bytes.
TEST(RecoveryWriterCopies, ACarvedFileWhoseSignatureIsGoneIsNotKept)
{
    const std::string image = OverwrittenImage();
    const tagPlainRecovery recovery = RecoverPlainVolume(image, {{"kept.pdf", kDRFileTypeCarved, 2, 700},
                                                                 {"overwritten.pdf", kDRFileTypeCarved, 8, 700},
                                                                 {"listed.pdf", kDRFileTypeFile, 8, 700}});
    EXPECT_EQ(recovery.outcomes, (std::map<std::string, int32_t>{{"kept.pdf", kOutcomeSuccess},
                                                                 {"overwritten.pdf", kOutcomeSourceChanged},
                                                                 {"listed.pdf", kOutcomeSuccess}}));
    EXPECT_EQ(recovery.written, (std::map<std::string, std::string>{{"kept.pdf", image.substr(2 * 512, 700)},
                                                                    {"listed.pdf", image.substr(8 * 512, 700)}}));
}

// Blocks discarded (TRIM) or wiped read as zeros without any error, under
// records that did not change: such a copy is no file, however it was
// found, and its row says so. A file of zero bytes stays one, a file with
// real bytes and zeros elsewhere is judged as any other, and a document
// whose head alone reads as zeros is kept and told damaged.
TEST(RecoveryWriterCopies, ACopyOfNothingButZerosIsNotKept)
{
    std::string image = OverwrittenImage();
    // Sector 10: a PDF's first sector zeros, its second still its own bytes.
    image.replace(10 * 512, 512, std::string(512, '\0'));
    // Sector 12: real bytes in the first sector, zeros after.
    image.replace(13 * 512, 512, std::string(512, '\0'));
    struct tagCase {
        tagPlainFile file;
        int32_t outcome;
    };
    // clang-format off
    const tagCase kCases[] = {
        {{"zeros.bin", kDRFileTypeFile, 4, 700}, kOutcomeDataZeroed},
        {{"zeros.txt", kDRFileTypeCarved, 4, 700}, kOutcomeDataZeroed},
        {{"zeros.pdf", kDRFileTypeFile, 4, 1024}, kOutcomeDataZeroed},
        {{"head-zeroed.pdf", kDRFileTypeFile, 10, 1024}, kOutcomeHeadZeroed},
        {{"head-zeroed.bin", kDRFileTypeFile, 10, 1024}, kOutcomeSuccess},
        {{"tail-zeroed.bin", kDRFileTypeFile, 12, 1024}, kOutcomeSuccess},
        {{"empty.bin", kDRFileTypeFile, 4, 0}, kOutcomeSuccess},
        {{"kept.pdf", kDRFileTypeCarved, 2, 700}, kOutcomeSuccess},
    };
    // clang-format on
    std::vector<tagPlainFile> files;
    for (const tagCase& c : kCases) files.push_back(c.file);
    const tagPlainRecovery recovery = RecoverPlainVolume(image, files);
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.file.name);
        ASSERT_EQ(recovery.outcomes.count(c.file.name), 1u);
        EXPECT_EQ(recovery.outcomes.at(c.file.name), c.outcome);
        if (c.outcome != kOutcomeSuccess && c.outcome != kOutcomeHeadZeroed) {
            EXPECT_EQ(recovery.written.count(c.file.name), 0u);
            continue;
        }
        ASSERT_EQ(recovery.written.count(c.file.name), 1u);
        EXPECT_EQ(recovery.written.at(c.file.name),
                  image.substr(static_cast<size_t>(c.file.sector) * 512, static_cast<size_t>(c.file.size)));
    }
}

TEST(RecoverTaskStart, ARecordShorterThanTheWholeRecordStartsNothing)
{
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    std::vector<unsigned char> zeros(sizeof(tagSTARTRECOVERPARA), 0);
    for (const int length : {kStartRecoverParaMinBytes, static_cast<int>(sizeof(tagSTARTRECOVERPARA)) - 1}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(adapter->StartTask(zeros.data(), length, kTaskRecover), nullptr);
    }
}

}  // namespace
