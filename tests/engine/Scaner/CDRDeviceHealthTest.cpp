// A loss is the disk's, not one reader's: what one handle of a medium met,
// every handle of it tells, and so does a read the listing gave up beside
// the run; and a run's last reads that failed unseen are caught by asking
// the disk once more as the run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CFailingFuseFile.h"
#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileHandleDevice.h"
#include "Scaner/CDRFileHandle.h"
#include "ScopedAnswerBound.h"
#include "diskarb/DiskCatalog.h"
#include "diskarb/MediumIdentity.h"

using namespace NORV;

namespace {

CDRRefPtr<IDRRealFileHandle> Holding(CDRRealFileHandle* holder) { return CDRRefPtr<IDRRealFileHandle>::Adopt(holder); }

tagFILE_HANDLE_READ_INFO ReadInfo(IDRFileHandle& handle)
{
    tagFILE_HANDLE_READ_INFO info{};
    EXPECT_EQ(handle.GetReadInfo(&info), 0);
    return info;
}

TEST(DeviceHealth, WhatOneHandleOfAMediumMetEveryHandleOfItTells)
{
    CTestFolder dir;
    const std::string image = dir.File("device.img");
    const std::string other = dir.File("other.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    ASSERT_TRUE(WriteFileBytes(other, 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> reader = BindFile(image);
    CDRRefPtr<IDRFileHandle> runs = BindFile(image);
    CDRRefPtr<IDRFileHandle> elsewhere = BindFile(other);
    std::vector<uint8_t> buffer(512);
    ASSERT_EQ(reader->Read(0, buffer.data(), 512), 512) << "a sector read well first";
    ASSERT_EQ(runs->Read(0, buffer.data(), 512), 512);

    // The medium stops answering under the other reader only.
    const auto silent = Holding(new CFailingReadHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), EIO));
    ASSERT_EQ(reader->SetHandle(silent.Get(), nullptr, 0), 0);
    EXPECT_EQ(reader->Read(4096, buffer.data(), 512), -1);
    ASSERT_TRUE(reader->IsSourceGone());

    EXPECT_TRUE(runs->IsSourceGone()) << "the run's handle never read the place that failed";
    EXPECT_EQ(runs->GoneCause(), eSourceLoss::StoppedAnswering);
    const tagFILE_HANDLE_READ_INFO told = ReadInfo(*runs);
    EXPECT_EQ(told.sourceGone, 1u);
    EXPECT_EQ(told.sourceShrank, 1u) << "the run is not whole";
    EXPECT_EQ(runs->Read(8192, buffer.data(), 512), -1) << "a lost disk is not read as data";

    EXPECT_FALSE(elsewhere->IsSourceGone()) << "another medium shares nothing";
    EXPECT_EQ(elsewhere->Read(0, buffer.data(), 512), 512);
}

constexpr uint64_t kMiB = 1024 * 1024;
// The listing gives up on the disk that hangs after this, not after the
// program's 2 s.
constexpr std::chrono::milliseconds kShortAnswerBound{200};
// A look at the disk that hangs that took this long waited on it.
constexpr std::chrono::seconds kLookedWithin{20};

// The listing's name of the disk at a node; empty when it lists none there.
std::string ListedNameOf(const diskarb::CDiskCatalog& catalog, const std::string& node)
{
    for (const std::string& name : catalog.ListWholeDisks())
        if (catalog.NodeOf(name) == node) return name;
    return std::string();
}

// A run reads one of two disks (loop devices over images on a FUSE mount)
// when their mount stops answering; the listing, refreshed beside the run,
// gives up its reads of each in turn. Only a give-up on the run's own
// medium tells the run that its disk went silent: the run is not whole.
// Needs root, loop devices, /dev/fuse and ntfs-3g.
TEST(DeviceHealth, AReadTheListingGaveUpTellsARunOfThatMediumOnly)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CKillableFuseMount mount(64 * kMiB);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    const std::string runImage = mount.Path() + "/run.img";
    const std::string otherImage = mount.Path() + "/other.img";
    ASSERT_TRUE(MakeSparseFile(runImage, 8 * kMiB));
    ASSERT_TRUE(MakeSparseFile(otherImage, 8 * kMiB));
    const CAttachedLoop runDisk(runImage, CAttachedLoop::eReads::kDirect);
    const CAttachedLoop otherDisk(otherImage, CAttachedLoop::eReads::kDirect);
    if (runDisk.Node().empty() || otherDisk.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    int fd = -1;
    const CDRRefPtr<IDRFileHandle> run = OpenReadingFirstSector(runDisk.Node(), fd);
    ASSERT_TRUE(run) << "the run's disk did not open";
    const diskarb::CDiskCatalog catalog;
    const std::string runName = ListedNameOf(catalog, runDisk.Node());
    const std::string otherName = ListedNameOf(catalog, otherDisk.Node());
    ASSERT_FALSE(runName.empty() || otherName.empty()) << "the disks are not listed";
    ASSERT_TRUE(DropCachedPages(runImage, runDisk.Node()));
    ASSERT_TRUE(DropCachedPages(otherImage, otherDisk.Node()));
    const CScopedAnswerBound bound(kShortAnswerBound);
    ASSERT_TRUE(mount.Freeze(true));
    CUnfreezeLate lookedLate(mount, kLookedWithin);
    // clang-format off
    const struct {
        const char* name;
        std::string listed;  // the disk whose description the listing gives up
        bool told;
    } kLooks[] = {
        {"the listing gives up a read of another disk", otherName, false},
        {"the listing gives up a read of the run's disk", runName, true},
    };
    // clang-format on
    for (const auto& l : kLooks) {
        SCOPED_TRACE(l.name);
        catalog.Describe(l.listed);
        const tagFILE_HANDLE_READ_INFO info = ReadInfo(*run);
        EXPECT_EQ(info.sourceShrank, l.told ? 1u : 0u) << "whether the run is whole";
        EXPECT_EQ(info.lossCause, SourceLossCode(l.told ? eSourceLoss::StoppedAnswering : eSourceLoss::None));
    }
    lookedLate.Done();
    mount.Freeze(false);
}

// Whether the loop device over the file tells its file again, within a bound.
bool TellsItsFileWithin(const std::string& node, std::chrono::seconds within)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    const auto end = std::chrono::steady_clock::now() + within;
    bool told = false;
    while (fd >= 0 && !told && std::chrono::steady_clock::now() < end) {
        told = diskarb::MediumIdentity(fd).has_value();
        if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fd >= 0) ::close(fd);
    return told;
}

// A run's handle opened while its disk did not answer cannot tell its medium
// (a loop device tells its file only once the file's file system answers)
// and keeps a health of its own; opened again once the disk answers, it
// learns its medium and takes the health the medium's handles share. What
// the run met meanwhile is still the run's: a look given up stays given up.
// Needs root, loop devices and /dev/fuse.
TEST(DeviceHealth, WhatARunMetBeforeItsHandleKnewItsDiskStaysWithTheRun)
{
    // clang-format off
    const struct {
        const char* name;
        bool givenUp;  // a look the run relies on was given up while the disk hung
    } kCases[] = {
        {"a look given up before the handle knew its disk", true},
        {"nothing given up before the handle knew its disk", false},
    };
    // clang-format on
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder dir;
    const std::string image = dir.File("device.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    CFailingFuseFile file(image);
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CAttachedLoop disk(file.Path(), CAttachedLoop::eReads::kDirect);
        ASSERT_FALSE(disk.Node().empty()) << "no loop device over the FUSE file";
        // Every request from now on waits unanswered, a look at the file too.
        file.StopAt(1, 0);
        const auto run = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(disk.Node().c_str()));
        ASSERT_TRUE(run);
        run->Open();
        ASSERT_TRUE(run->TakeCurrentSize()) << "the run's handle did not open";
        if (c.givenUp) run->NoteGivenUp();
        file.AnswerAgain();
        ASSERT_TRUE(TellsItsFileWithin(disk.Node(), kLookedWithin)) << "the loop device never told its file";
        // The run lets its disk go and holds it again, as its readers do.
        run->Close();
        ASSERT_TRUE(run->Hold());
        const tagFILE_HANDLE_READ_INFO info = ReadInfo(*run);
        EXPECT_EQ(info.sourceShrank, c.givenUp ? 1u : 0u) << "whether the run is whole";
        EXPECT_EQ(info.lossCause,
                  static_cast<unsigned long long>(c.givenUp ? eSourceLoss::StoppedAnswering : eSourceLoss::None));
        run->LetGo();
    }
}

// How the disk answers as a run ends.
enum class eAtEnd { kAnswers, kStopsAnswering, kPulledOut, kFirstSectorDamaged, kLastSectorDamaged };

CDRRefPtr<IDRRealFileHandle> HolderAtEnd(const std::string& image, eAtEnd how)
{
    const long long fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    const uint64_t end = kDeviceBytes;
    switch (how) {
    case eAtEnd::kAnswers: return Holding(new CDRRealFileHandle(fd));
    case eAtEnd::kStopsAnswering: return Holding(new CFailingReadHolder(fd, EIO));
    case eAtEnd::kPulledOut: return Holding(new CFailingReadHolder(fd, ENODEV));
    case eAtEnd::kFirstSectorDamaged: return Holding(new CDamagedRangeHolder(fd, 0, 512));
    case eAtEnd::kLastSectorDamaged: return Holding(new CDamagedRangeHolder(fd, end - 512, end));
    }
    return nullptr;
}

TEST(DeviceHealth, ARunEndsWholeOnlyIfItsDiskAnswersAtItsEnd)
{
    // clang-format off
    const struct {
        const char* name;
        eAtEnd how;
        bool answers;
        eSourceLoss cause;
    } kCases[] = {
        {"a disk that answers",                         eAtEnd::kAnswers,            true,  eSourceLoss::None},
        {"a disk that stopped answering",               eAtEnd::kStopsAnswering,     false, eSourceLoss::StoppedAnswering},
        {"a disk pulled out",                           eAtEnd::kPulledOut,          false, eSourceLoss::Disconnected},
        {"a damaged first sector on a disk still there", eAtEnd::kFirstSectorDamaged, true,  eSourceLoss::None},
        {"a damaged last sector on a disk still there",  eAtEnd::kLastSectorDamaged,  true,  eSourceLoss::None},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CTestFolder dir;
        const std::string image = dir.File("device.img");
        ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
        CDRRefPtr<IDRFileHandle> handle = BindFile(image);
        std::vector<uint8_t> buffer(512);
        ASSERT_EQ(handle->Read(4096, buffer.data(), 512), 512) << "a sector read well first";
        const CDRRefPtr<IDRRealFileHandle> holder = HolderAtEnd(image, c.how);
        ASSERT_EQ(handle->SetHandle(holder.Get(), nullptr, 0), 0);
        EXPECT_EQ(handle->AnswersAtEnd(), c.answers);
        EXPECT_EQ(handle->IsSourceGone(), !c.answers);
        EXPECT_EQ(handle->GoneCause(), c.cause);
        EXPECT_EQ(ReadInfo(*handle).sourceShrank, c.answers ? 0u : 1u);
    }
}

// Failed reads just after a probe found the disk answering are taken as a
// damaged place: a disk that stops answering in a run's last moments looks
// like one with a damaged tail to its reads alone. Asked once more as the
// run ends, it is lost.
TEST(DeviceHealth, ADiskThatStopsAnsweringInARunsLastReadsIsLostAtItsEnd)
{
    CTestFolder dir;
    const std::string image = dir.File("device.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(image);
    const auto damaged = CDRRefPtr<CDamagedRangeHolder>::Adopt(
        new CDamagedRangeHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), 0x100000, 0x100200));
    ASSERT_EQ(handle->SetHandle(damaged.Get(), nullptr, 0), 0);
    std::vector<uint8_t> buffer(512);
    ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512) << "a sector read well first";
    ASSERT_EQ(handle->Read(0x100000, buffer.data(), 512), -1) << "the damaged place";
    ASSERT_FALSE(handle->IsSourceGone()) << "a probe found the disk answering";

    damaged->Stop();
    EXPECT_EQ(handle->Read(0x200000, buffer.data(), 512), -1);
    ASSERT_FALSE(handle->IsSourceGone()) << "taken as damaged so soon after the probe";
    EXPECT_FALSE(handle->AnswersAtEnd());
    EXPECT_TRUE(handle->IsSourceGone());
    EXPECT_EQ(handle->GoneCause(), eSourceLoss::StoppedAnswering);
    EXPECT_EQ(ReadInfo(*handle).sourceGone, 1u);
}

}  // namespace
