// A destination that stopped answering is not waited on again: once a change
// to it was left, its later changes fail at once, while another destination
// (another run's) goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Common/CDRDeviceCall.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ScopedDestinationChanges.h"
#include "ScopedNoAnswerBound.h"
#include "TestClock.h"
#include "TestFolder.h"
#include "TestGate.h"

namespace NORV {
namespace {

using Clock = std::chrono::steady_clock;

// Short, so a change that hangs on purpose is left at once.
constexpr std::chrono::milliseconds kBound{100};
// Far past kBound: a change that took this long waited on the destination.
constexpr std::chrono::seconds kWaitedOnTheDestination{2};

// The frozen volume: every change in its folder, and every write to its
// file, is held at the gate, as a frozen file system holds them.
struct tagFrozenVolume {
    std::atomic<bool> frozen{false};
    dev_t device = 0;
    ino_t folder = 0;
    ino_t file = 0;
    std::shared_ptr<CTestGate> gate = std::make_shared<CTestGate>();
};

// Never freed: a held change may return after the case ended.
tagFrozenVolume& Frozen()
{
    static tagFrozenVolume* const volume = new tagFrozenVolume;
    return *volume;
}

void HoldWhenFrozen(int fd, ino_t frozenInode)
{
    struct stat info {};
    if (!Frozen().frozen.load() || fstat(fd, &info) != 0) return;
    if (info.st_dev == Frozen().device && info.st_ino == frozenInode) Frozen().gate->Pass();
}

int HeldMakeFolder(int folderFd, const char* name, mode_t mode)
{
    HoldWhenFrozen(folderFd, Frozen().folder);
    return mkdirat(folderFd, name, mode);
}

int HeldCreate(int folderFd, const char* name, int flags, mode_t mode)
{
    HoldWhenFrozen(folderFd, Frozen().folder);
    return openat(folderFd, name, flags, mode);
}

ssize_t HeldWrite(int fd, const void* bytes, size_t length)
{
    HoldWhenFrozen(fd, Frozen().file);
    return write(fd, bytes, length);
}

bool HeldRename(int folderFd, const std::string& from, const std::string& to)
{
    HoldWhenFrozen(folderFd, Frozen().folder);
    return renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0;
}

int HeldRemove(int folderFd, const char* name, int flags)
{
    HoldWhenFrozen(folderFd, Frozen().folder);
    return unlinkat(folderFd, name, flags);
}

// One destination on a folder of its own, with a part begun in it; shared
// with the work left behind.
struct tagDestination {
    explicit tagDestination(const std::string& folder) : destination(folder)
    {
        root = destination.OpenFolder("");
        file = destination.CreatePart(root.Get(), part);
    }
    CDRRecoveryDestination destination;
    CDRUniqueFd root;
    std::string part;
    CDRUniqueFd file;
};

// Runs a change on its own thread, within the bound: whether it answered,
// and the errno of a change that failed (0 for one that was made).
struct tagAnswer {
    bool answered = false;
    int error = 0;
    Clock::duration took{};
};
tagAnswer Change(const std::shared_ptr<tagDestination>& on, std::function<bool(tagDestination&)> change)
{
    auto error = std::make_shared<std::atomic<int>>(-1);
    tagAnswer answer;
    const auto began = Clock::now();
    answer.answered = CDRDeviceCall::RunAnswering([on, change, error] { error->store(change(*on) ? 0 : errno); });
    answer.took = Clock::now() - began;
    answer.error = error->load();
    return answer;
}

bool MakeFolder(tagDestination& on) { return !on.destination.MakeTopFolder("made").empty(); }

TEST(RecoveryDestinationAnswer, AFrozenDestinationIsNotWaitedOnAgainWhileAnotherGoesOn)
{
    CTestFolder frozenFolder;
    CTestFolder otherFolder;
    const CScopedNoAnswerBound bound(kBound);
    const CScopedDestinationChanges changes({&HeldMakeFolder, &HeldCreate, &HeldWrite, &HeldRename, &HeldRemove});
    auto frozen = std::make_shared<tagDestination>(frozenFolder.Path() + "/");
    auto other = std::make_shared<tagDestination>(otherFolder.Path() + "/");
    ASSERT_TRUE(frozen->file.Valid() && other->file.Valid()) << "a part was not begun";
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(fstat(frozen->root.Get(), &folder), 0);
    ASSERT_EQ(fstat(frozen->file.Get(), &file), 0);
    Frozen().device = folder.st_dev;
    Frozen().folder = folder.st_ino;
    Frozen().file = file.st_ino;
    Frozen().frozen.store(true);

    EXPECT_FALSE(Change(frozen, &MakeFolder).answered) << "the frozen destination's change was not left";
    EXPECT_TRUE(frozen->destination.NotAnswering()->load()) << "the frozen destination is not marked";

    const tagAnswer goesOn = Change(other, &MakeFolder);
    EXPECT_TRUE(goesOn.answered && goesOn.error == 0) << "the other destination did not go on";
    EXPECT_FALSE(other->destination.NotAnswering()->load()) << "the other destination was marked with it";

    struct tagCase {
        const char* name;
        std::function<bool(tagDestination&)> change;
    };
    const unsigned char bytes[] = {1, 2, 3};
    // clang-format off
    const tagCase cases[] = {
        {"make folder", &MakeFolder},
        {"create", [](tagDestination& on) { std::string part; return on.destination.CreatePart(on.root.Get(), part).Valid(); }},
        {"write", [bytes](tagDestination& on) { return WriteAll(on.file.Get(), bytes, sizeof(bytes), on.destination.NotAnswering()); }},
        {"name", [](tagDestination& on) { std::string named; return on.destination.NamePart(on.root.Get(), "", on.part, "a.txt", named); }},
        {"remove", [](tagDestination& on) { return on.destination.RemoveFile(on.root.Get(), on.part); }},
    };
    // clang-format on
    for (const tagCase& row : cases) {
        SCOPED_TRACE(row.name);
        const tagAnswer later = Change(frozen, row.change);
        EXPECT_TRUE(later.answered) << "a later change waited on the frozen destination";
        EXPECT_EQ(later.error, ETIMEDOUT) << "a later change did not answer \"no answer\"";
        EXPECT_LT(later.took, kWaitedOnTheDestination) << "a later change waited on the frozen destination";
    }

    Frozen().frozen.store(false);
    Frozen().gate->Open();
    EXPECT_TRUE(WaitUntil([] { return CDRDeviceCall::LongestWait(true).count() == 0; })) << "a change never returned";
}

}  // namespace
}  // namespace NORV
