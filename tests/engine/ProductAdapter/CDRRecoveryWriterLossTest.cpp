// Recoveries that lose files: a full destination, the user's rights and
// limits, a destination or source that goes while the files are written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileSystem/CDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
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

using namespace NORV;

namespace {

// A raw volume that runs the case's hook, with the file's name, before it
// offers a file's data: the moment the recovery is about to write it.
class CHookedFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E5A;
    static std::function<void(const std::string&)>& Hook()
    {
        static std::function<void(const std::string&)> hook;
        return hook;
    }
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index == -1 && Hook()) Hook()(GetFileName(record));
        return CDRFileSystem::GetStream(record, index);
    }
};

// A volume that offers each file whole, as a stream of 'd' bytes as long as
// its record, whatever the image holds.
class CSizedFileSystem final : public CDRFileSystem {
public:
    using CDRFileSystem::CDRFileSystem;
    static constexpr unsigned long long kType = 0x7E5B;
    IDRFileStream* GetStream(IDRFileInfo* record, int& index) override
    {
        if (index != -1) return nullptr;
        return new CDamagedStream(static_cast<long long>(record->GetFileSize()), eDamage::kNone, GetFileHandle());
    }
};

// The destination fills up: the child process may write at most `limit`
// bytes per file, so a 5000-byte file cannot be written whole. A copy cut
// short, or left empty, must not stay under the file's name.
TEST_F(RecoveryWriterTest, AFullDestinationIsReportedAndLeavesNoPartialCopy)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "big.bin", 2, 5000);
    m_raw->Add(docs, kDRFileTypeFile, "small.bin", 20, 300);
    Build();
    struct tagCase {
        const char* why;
        rlim_t limit;
        int code;  // two outcomes, newest file first: 1 destination full, 2 success, 3 else
    };
    const tagCase kCases[] = {
        {"a copy cut short", 1000, 2 * 4 + 1},
        {"a copy left empty", 0, 1 * 4 + 1},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder destination;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            tagRecoverProgessInfo progress;
            tagRecoverEntry* slots[2] = {nullptr, nullptr};
            progress.entries = slots;
            progress.capacity = 2;
            tagTreeListInfo views = m_views.Info();
            m_adapter->RecoverFile(tagCALLFUNCTIONPARA{kPathTreeWord}, &views, m_views.pathTree.GetRootItem(),
                                   (destination.Path() + "/").c_str(), &progress, "");
            int code = 0;
            for (tagRecoverEntry* entry : slots) {
                int32_t outcome = 1;
                if (entry) outcome = entry->result;
                code = code * 4 + (outcome == kOutcomeDestinationFull ? 1 : outcome == kOutcomeSuccess ? 2 : 3);
            }
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        for (const auto& file : FilesBelow(destination.Path()))
            EXPECT_EQ(file.first.find("big.bin"), std::string::npos) << file.first << " is left";
    }
}

// What /proc tells of a thread: its file-system user id (the last of its
// Uid line) and its effective capabilities.
struct tagThreadRights {
    std::string fsUid;
    std::string capEff;
};

tagThreadRights RightsOf(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    tagThreadRights rights;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "Uid:")
            for (int i = 0; i < 4; ++i) fields >> rights.fsUid;
        if (name == "CapEff:") fields >> rights.capEff;
    }
    return rights;
}

// The rights of the thread that runs `write` into a pipe, read while it is
// inside the write: a block larger than the pipe holds waits there until the
// test reads it.
tagThreadRights RightsWhileWriting(unsigned long long bytes, const std::function<void(int fd)>& write)
{
    constexpr int kWaitMs = 30000;
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    std::atomic<pid_t> writer{0};
    std::thread thread([&] {
        writer = static_cast<pid_t>(syscall(SYS_gettid));
        write(ends[1]);
    });
    pollfd readable{ends[0], POLLIN, 0};
    tagThreadRights seen;
    if (poll(&readable, 1, kWaitMs) == 1) seen = RightsOf(writer);
    std::vector<char> sink(0x10000);  // 64 KiB
    for (unsigned long long drained = 0; drained < bytes && poll(&readable, 1, kWaitMs) == 1;) {
        const ssize_t got = read(ends[0], sink.data(), sink.size());
        if (got <= 0) break;
        drained += static_cast<unsigned long long>(got);
    }
    thread.join();
    close(ends[0]);
    close(ends[1]);
    return seen;
}

// Run as root for a user, the recovered data itself is written with the
// user's file-system identity and none of root's capabilities (the blocks a
// file system keeps for root, quotas), not only the file made so.
TEST_F(RecoveryWriterTest, AsRootForAUserEachBlockIsWrittenWithTheUsersRights)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    const std::string nobody = std::to_string(CScopedUserRights::NobodyId());
    struct tagCase {
        const char* why;
        const char* sudoUid;
        std::string fsUid;
        bool capabilities;
    };
    const tagCase kCases[] = {
        {"started for a user", nobody.c_str(), nobody, false},
        {"root logged in itself, into a folder of root's", nullptr, "0", true},
    };
    constexpr unsigned long long kBytes = 0x200000;  // 2 MiB, one block
    const std::string bytes(kBytes, 'w');
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CScopedEnv env;
        env.Set("PKEXEC_UID", nullptr);
        env.Set("SUDO_UID", c.sudoUid);
        CTestFolder destination;
        tagRecoverProgessInfo progress;
        CDRRecoveryWriter writer(*m_adapter, CDRRecoveryDestination(destination.Path()),
                                 tagCALLFUNCTIONPARA{kPathTreeWord}, m_views.Info(), &progress, nullptr);
        const CDRRefPtr<IDRFileStream> stream =
            CDRRefPtr<IDRFileStream>::Adopt(CreateBufferIndexStream(bytes.data(), kBytes));
        CDRRecoveryWriter::eCopy copy = CDRRecoveryWriter::eCopy::kWriteFailed;
        const tagThreadRights seen =
            RightsWhileWriting(kBytes, [&](int fd) { copy = writer.CopyStream(fd, stream.Get(), kBytes, 1); });
        EXPECT_EQ(copy, CDRRecoveryWriter::eCopy::kDone);
        EXPECT_EQ(seen.fsUid, c.fsUid);
        ASSERT_FALSE(seen.capEff.empty());
        EXPECT_EQ(seen.capEff.find_first_not_of('0') != std::string::npos, c.capabilities) << seen.capEff;
    }
}

// On a volume that keeps half its blocks for root, a recovery run as root
// for a user stops where the user's own writes would: a file past the user's
// share is a full destination and leaves nothing, as it would for the user.
TEST(RecoveryWriterCopies, AsRootForAUserTheCopyStopsAtTheUsersLimit)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root acts for another user";
    CReservedExt4Mount volume(0x1400000);  // 20 MiB
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    struct statvfs space {};
    ASSERT_EQ(statvfs(volume.Path().c_str(), &space), 0);
    const unsigned long long userBytes = space.f_bavail * space.f_frsize;
    const unsigned long long rootBytes = space.f_bfree * space.f_frsize;
    ASSERT_LT(userBytes + 0x100000, rootBytes);
    const std::string home = volume.Path() + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_TRUE(CScopedUserRights::HandOver(home));
    CScopedEnv env;
    env.Set("PKEXEC_UID", nullptr);
    env.Set("SUDO_UID", std::to_string(CScopedUserRights::NobodyId()).c_str());

    CScriptedVolume<CSizedFileSystem> source(SectorImage(), 0x4000000);  // 64 MiB
    // Past the user's share, within root's.
    source.Raw().Add(-1, kDRFileTypeFile, "big.bin", 2, (userBytes + rootBytes) / 2);
    ASSERT_TRUE(source.ScanAndTickAll());
    CRecoveryRun run;
    ASSERT_TRUE(run.Run(source.Adapter(), home + "/", kPathTreeWord, source.Views(), 1));
    ASSERT_EQ(run.Outcomes().size(), 1u);
    EXPECT_EQ(run.Outcomes()[0].outcome, kOutcomeDestinationFull);
    EXPECT_TRUE(FilesBelow(home).empty());
}

// The destination is removed while the recovery runs (here before it
// starts, with the folder held open): no folder can be made in it any more,
// and every file, in a folder or not, is lost rather than merely failed.
TEST_F(RecoveryWriterTest, FilesOfADestinationRemovedMeanwhileAreLost)
{
    const long long docs = m_raw->Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    m_raw->Add(docs, kDRFileTypeFile, "a.txt", 3, 100);
    const long long inner = m_raw->Add(docs, kDRFileTypeFolder, "Inner", 0, 0);
    m_raw->Add(inner, kDRFileTypeFile, "b.txt", 5, 200);
    m_raw->Add(-1, kDRFileTypeFile, "top.txt", 7, 50);
    Build();
    CTestFolder outer;
    const std::string removed = outer.File("dated");
    ASSERT_EQ(mkdir(removed.c_str(), 0755), 0);
    tagRecoverProgessInfo progress;
    tagRecoverEntry* slots[8] = {};
    progress.entries = slots;
    progress.capacity = 8;
    std::atomic<bool> stop{false};
    CDRRecoveryWriter writer(*m_adapter, CDRRecoveryDestination(removed), tagCALLFUNCTIONPARA{kPathTreeWord},
                             m_views.Info(), &progress, &stop);
    ASSERT_EQ(rmdir(removed.c_str()), 0);
    writer.RecoverTree(m_views.pathTree.GetRootItem());
    std::map<std::string, int32_t> outcomes;
    for (uint32_t i = 0; i < progress.nextIndex.load() && i < progress.capacity; ++i) {
        ASSERT_NE(slots[i], nullptr);
        outcomes[slots[i]->name] = slots[i]->result;
        delete[] reinterpret_cast<uint8_t*>(slots[i]);
    }
    EXPECT_EQ(outcomes, (std::map<std::string, int32_t>{{"a.txt", kOutcomeDestinationLost},
                                                        {"b.txt", kOutcomeDestinationLost},
                                                        {"top.txt", kOutcomeDestinationLost}}));
    EXPECT_TRUE(FilesBelow(outer.Path()).empty());
}

// The destination is half removed while the recovery runs, as `rm -rf` of
// it does when it cannot remove a folder still being written: a folder made
// for later files goes. A file whose folder is gone, and a folder that can
// no longer be made below it, are lost with the destination, not merely
// failed; files in folders still there are written.
TEST(RecoveryWriterCopies, FilesBelowAFolderRemovedMeanwhileAreLost)
{
    CScriptedVolume<CHookedFileSystem> volume(SectorImage());
    const long long docs = volume.Raw().Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
    volume.Raw().Add(docs, kDRFileTypeFile, "a.txt", 3, 100);
    const long long later = volume.Raw().Add(-1, kDRFileTypeFolder, "Later", 0, 0);
    volume.Raw().Add(later, kDRFileTypeFile, "c.txt", 5, 200);
    const long long deep = volume.Raw().Add(later, kDRFileTypeFolder, "Deep", 0, 0);
    volume.Raw().Add(deep, kDRFileTypeFile, "d.txt", 7, 50);
    ASSERT_TRUE(volume.ScanAndTickAll());
    CTestFolder destination;
    bool removed = false;
    CHookedFileSystem::Hook() = [&](const std::string& name) {
        if (name != "a.txt") return;
        for (const std::string& folder : FoldersBelow(destination.Path()))
            if (folder.size() >= 5 && folder.compare(folder.size() - 5, 5, "Later") == 0)
                removed = std::filesystem::remove_all(destination.Path() + "/" + folder) > 0;
    };
    CRecoveryRun run;
    const bool ran = run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), 3);
    CHookedFileSystem::Hook() = nullptr;
    ASSERT_TRUE(ran);
    ASSERT_TRUE(removed) << "the folder for later files was made before a.txt was written";
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
    EXPECT_EQ(outcomes,
              (std::map<std::string, int32_t>{
                  {"a.txt", kOutcomeSuccess}, {"c.txt", kOutcomeDestinationLost}, {"d.txt", kOutcomeDestinationLost}}));
    std::vector<std::string> leaves;
    for (const auto& file : FilesBelow(destination.Path()))
        leaves.push_back(file.first.substr(file.first.rfind('/') + 1));
    EXPECT_EQ(leaves, std::vector<std::string>{"a.txt"});
}

// A source disk that goes during a recovery, pulled out or no longer
// answering while it keeps its size: what was copied before stays; the file
// being read then and every one after it are lost, none kept with zeros for
// the data that could no longer be read, and the rest not read. Their
// outcome says whether the disk went or stopped answering.
TEST(RecoveryWriterCopies, FilesOfASourceDiskThatWentAreLostNotZeros)
{
    for (const eDiskGoes how : {eDiskGoes::kPulledOut, eDiskGoes::kStopsAnswering}) {
        SCOPED_TRACE(how == eDiskGoes::kPulledOut ? "pulled out" : "stops answering");
        const std::string image = SectorImage();
        const std::vector<std::pair<std::string, long long>> files = {{"a.bin", 2}, {"during.bin", 4}, {"c.bin", 8}};
        const std::map<std::string, long long> sectors(files.begin(), files.end());
        CScriptedVolume<CHookedFileSystem> volume(image);
        for (const auto& [name, sector] : files) volume.Raw().Add(-1, kDRFileTypeFile, name, sector, 700);
        ASSERT_TRUE(volume.ScanAndTickAll());
        const CDRRefPtr<IDRFileHandle> device = CDRRefPtr<IDRFileHandle>::Adopt(volume.Raw().device->GetFileHandle());
        ASSERT_TRUE(device);
        std::vector<std::string> walked;
        CHookedFileSystem::Hook() = [&device, &walked, how](const std::string& name) {
            walked.push_back(name);
            if (name == "during.bin") PullOut(*device, 0, how);
        };
        CTestFolder destination;
        CRecoveryRun run;
        const bool ran = run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), 3);
        CHookedFileSystem::Hook() = nullptr;
        ASSERT_TRUE(ran);
        // Files walked before the disk went come back whole; the rest are lost.
        std::map<std::string, int32_t> expected;
        std::map<std::string, std::string> kept;
        bool wentYet = false;
        for (const std::string& name : walked) {
            wentYet = wentYet || name == "during.bin";
            expected[name] = !wentYet                            ? kOutcomeSuccess
                             : how == eDiskGoes::kStopsAnswering ? kOutcomeSourceSilent
                                                                 : kOutcomeSourceLost;
            if (!wentYet) kept[name] = image.substr(static_cast<size_t>(sectors.at(name)) * 512, 700);
        }
        ASSERT_EQ(walked.size(), sectors.size());
        ASSERT_TRUE(walked.front() != "during.bin" && walked.back() != "during.bin") << "a file on each side";
        std::map<std::string, int32_t> outcomes;
        for (const tagRecoveryOutcome& outcome : run.Outcomes()) outcomes[outcome.name] = outcome.outcome;
        EXPECT_EQ(outcomes, expected);
        std::map<std::string, std::string> written;
        for (const auto& file : FilesBelow(destination.Path()))
            written[file.first.substr(file.first.rfind('/') + 1)] = file.second;
        EXPECT_EQ(written, kept);
    }
}

// What is done to the finished Docs folder (holding a.txt and b.txt) of a
// recovery while it runs, from outside it.
enum class eTamper {
    kRemoveFolder,  // `rm -rf` of it
    kUnlinkFile,    // a.txt alone is removed, the folder stays
    kRemakeFolder,  // removed and made again, a later file then written there
};

// Files written in a folder of the recovery and gone from it by its end, as
// `rm` of them or of their folder while a later file is written, are told
// as lost at the end, whatever their rows said when they were written; the
// files still there are not, even in a folder that is there again.
TEST(RecoveryWriterCopies, FilesGoneFromAFinishedFolderAreToldLost)
{
    struct tagCase {
        const char* why;
        eTamper tamper;
        const char* when;  // the file being read as it is done
        bool stopAfter;
        std::vector<std::string> rows;  // the files with an outcome
        std::vector<std::string> lost;
    };
    const std::vector<std::string> all = {"a.txt", "b.txt", "c.txt", "d.txt"};
    // clang-format off
    const tagCase kCases[] = {
        {"the folder is removed, the recovery runs to its end", eTamper::kRemoveFolder, "c.txt", false, all, {"a.txt", "b.txt"}},
        {"the folder is removed, the recovery is then stopped", eTamper::kRemoveFolder, "c.txt", true, {"a.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt"}},
        {"one file is removed, its folder stays", eTamper::kUnlinkFile, "c.txt", false, all, {"a.txt"}},
        {"b.txt is written, the folder removed and made again, a.txt written in it", eTamper::kRemakeFolder, "a.txt", false, all, {"b.txt"}},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CScriptedVolume<CHookedFileSystem> volume(SectorImage());
        const long long docs = volume.Raw().Add(-1, kDRFileTypeFolder, "Docs", 0, 0);
        volume.Raw().Add(docs, kDRFileTypeFile, "a.txt", 3, 100);
        volume.Raw().Add(docs, kDRFileTypeFile, "b.txt", 4, 100);
        const long long later = volume.Raw().Add(-1, kDRFileTypeFolder, "Later", 0, 0);
        volume.Raw().Add(later, kDRFileTypeFile, "c.txt", 5, 200);
        const long long last = volume.Raw().Add(-1, kDRFileTypeFolder, "Last", 0, 0);
        volume.Raw().Add(last, kDRFileTypeFile, "d.txt", 7, 50);
        ASSERT_TRUE(volume.ScanAndTickAll());
        CTestFolder destination;
        bool done = false;
        std::vector<std::string> walked;
        CHookedFileSystem::Hook() = [&](const std::string& name) {
            walked.push_back(name);
            if (name != c.when) return;
            for (const std::string& folder : FoldersBelow(destination.Path())) {
                if (folder.size() < 4 || folder.compare(folder.size() - 4, 4, "Docs") != 0) continue;
                const std::string path = destination.Path() + "/" + folder;
                if (c.tamper == eTamper::kUnlinkFile)
                    done = unlink((path + "/a.txt").c_str()) == 0;
                else
                    done = std::filesystem::remove_all(path) > 0 &&
                           (c.tamper == eTamper::kRemoveFolder || mkdir(path.c_str(), 0755) == 0);
            }
            if (c.stopAfter) volume.Adapter().GetRecoverState().stopRequested = true;
        };
        CRecoveryRun run;
        const bool ran = run.Run(volume.Adapter(), destination.Path() + "/", kPathTreeWord, volume.Views(), 4);
        CHookedFileSystem::Hook() = nullptr;
        ASSERT_TRUE(ran);
        ASSERT_TRUE(done) << "Docs was made before " << c.when;
        const auto at = std::find(walked.begin(), walked.end(), c.when);
        for (const std::string& name : c.lost)
            ASSERT_NE(std::find(walked.begin(), at, name), at) << name << " was written before " << c.when;
        const std::vector<tagRecoveryOutcome> outcomes = run.Outcomes();
        std::vector<std::string> rows;
        for (const tagRecoveryOutcome& outcome : outcomes) {
            rows.push_back(outcome.name);
            // The one being read when the stop came is not written.
            if (!c.stopAfter || outcome.name != c.when) {
                EXPECT_EQ(outcome.outcome, kOutcomeSuccess) << outcome.name << " as it was written";
            }
        }
        std::sort(rows.begin(), rows.end());
        ASSERT_EQ(rows, c.rows);
        std::vector<std::string> lost;
        for (uint32_t entry : run.progress.lostEntries) lost.push_back(outcomes.at(entry).name);
        std::sort(lost.begin(), lost.end());
        EXPECT_EQ(lost, c.lost);
    }
}

}  // namespace
