// A recovery whose destination (an ext4 volume) stops taking writes right
// before one of the calls that change it: making a folder, creating a
// copy's part, writing it, naming it, removing a refused copy's part or an
// empty folder at the end. Whichever call holds, the user's stop and the
// dialog's x end the run at once, and the run changes nothing more once
// the call returns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "CExportFileDialog.h"
#include "CExportTaskWidget.h"
#include "CMessageDialog.h"
#include "Common/CDRDeviceCall.h"
#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "ImageDriveRow.h"
#include "ModalDialog.h"
#include "ProductAdapter/DRDestinationChanges.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRSelection.h"
#include "RecoveryRun.h"
#include "ScannedViews.h"
#include "ScopedDestinationChanges.h"
#include "ScopedNoAnswerBound.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeBytes = 40 * kMiB;
constexpr size_t kKeptBytes = 2 * kMiB;
// A copy of zeros is refused, so its part is removed, and its folder,
// left empty, goes at the end.
constexpr size_t kZerosBytes = 0x10000;  // 64 KiB
// A held call is told not to answer after this, so a stop leaves it soon.
constexpr std::chrono::milliseconds kNoAnswerBound{500};
// A stop leaves the held call at once; far past it, it waited on the destination.
constexpr std::chrono::seconds kEndWithin{8};
constexpr int kEndWithinMs = 8000;
// A call held on a frozen volume waits in the kernel well within this.
constexpr std::chrono::seconds kHeldWithin{10};
// The scanned disk and the recovery of its two files take well under this.
constexpr std::chrono::seconds kReachedWithin{30};

// The calls that change the destination, as a freeze point names them.
enum class eChange { MakeFolder, Create, Write, Name, RemovePart, RemoveFolder };

// Where the volume freezes: right before the first call of one kind. Set
// by the case before the recovery starts, read by the recovery's thread.
struct tagFreezePoint {
    CFreezableExt4Mount* volume = nullptr;
    eChange before = eChange::MakeFolder;
    std::atomic<bool> armed{false};
    std::atomic<bool> frozen{false};
    std::atomic<unsigned> afterwards{0};  // calls begun once the volume froze
};
tagFreezePoint g_point;
tagDestinationChanges g_system;  // the calls the freezing ones make

void Before(eChange change)
{
    if (g_point.frozen) {
        ++g_point.afterwards;
        return;
    }
    if (change == g_point.before && g_point.armed.exchange(false)) g_point.frozen = g_point.volume->Freeze(true);
}

int MakeFolder(int folderFd, const char* name, mode_t mode)
{
    Before(eChange::MakeFolder);
    return g_system.makeFolder(folderFd, name, mode);
}

int CreateFile(int folderFd, const char* name, int flags, mode_t mode)
{
    Before(eChange::Create);
    return g_system.createFile(folderFd, name, flags, mode);
}

ssize_t Write(int fd, const void* bytes, size_t length)
{
    Before(eChange::Write);
    return g_system.write(fd, bytes, length);
}

bool Rename(int folderFd, const std::string& from, const std::string& to)
{
    Before(eChange::Name);
    return g_system.rename(folderFd, from, to);
}

int Remove(int folderFd, const char* name, int flags)
{
    Before((flags & AT_REMOVEDIR) != 0 ? eChange::RemoveFolder : eChange::RemovePart);
    return g_system.remove(folderFd, name, flags);
}

QString Status(CExportTaskWidget& page)
{
    return page.findChild<QLabel*>("exportStatusLabel")->text().remove(QRegularExpression("<[^>]*>"));
}

class FrozenDestinationCallTest : public ::testing::Test, protected CScannedViews {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        const std::string kept = s_folder->Write("kept.bin", PatternFiller(kKeptBytes, 'k'));
        const std::string zeros = s_folder->Write("zeros.bin", std::string(kZerosBytes, '\0'));
        const std::string volume = s_folder->File("fat32.img");
        s_made = MakeFat32Image(volume, kVolumeBytes, 512, 1) && RunMtool("mmd", volume, {"::sub"}) &&
                 RunMtool("mcopy", volume, {kept, "::"}) && RunMtool("mcopy", volume, {zeros, "::sub/"}) &&
                 MakeDiskAroundVolume(s_folder->File("disk.img"), volume, "c");
        std::remove(kept.c_str());
        std::remove(zeros.c_str());
        std::remove(volume.c_str());
        setenv("TOLVAREC_DISK_IMAGES", s_folder->File("disk.img").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_made) << "the image tools failed"; }
    void TearDown() override { Forget(); }

    // Scans the disk afresh and ticks every file.
    bool ScanAndTick()
    {
        Forget();
        const std::string disk = s_folder->File("disk.img");
        if (!ChooseDrive([this, &disk](int row) { return RowReadsImage(m_drives, row, disk); }) || !ScanChosenDrive())
            return false;
        TickPathTree();
        return true;
    }

    static CTestFolder* s_folder;
    static bool s_made;
};

CTestFolder* FrozenDestinationCallTest::s_folder = nullptr;
bool FrozenDestinationCallTest::s_made = false;

TEST_F(FrozenDestinationCallTest, EachCallThatChangesTheDestinationIsLeftWhenItHolds)
{
    enum class eEnd { Stop, Close };
    // clang-format off
    const struct {
        const char* name;
        eChange before;
        eEnd how;
    } kCases[] = {
        {"making a folder, stopped", eChange::MakeFolder, eEnd::Stop},
        {"creating a part, stopped", eChange::Create, eEnd::Stop},
        {"writing a part, stopped", eChange::Write, eEnd::Stop},
        {"naming a part written whole, stopped", eChange::Name, eEnd::Stop},
        {"naming a part written whole, closed by the desktop's x", eChange::Name, eEnd::Close},
        {"removing a refused copy's part, stopped", eChange::RemovePart, eEnd::Stop},
        {"removing a refused copy's part, closed by the desktop's x", eChange::RemovePart, eEnd::Close},
        {"removing an empty folder at the end, stopped", eChange::RemoveFolder, eEnd::Stop},
    };
    // clang-format on
    CFreezableExt4Mount volume(0x4000000);  // 64 MiB
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    g_system = GetDestinationChanges();
    tagDestinationChanges freezing;
    freezing.makeFolder = &MakeFolder;
    freezing.createFile = &CreateFile;
    freezing.write = &Write;
    freezing.rename = &Rename;
    freezing.remove = &Remove;
    const CScopedDestinationChanges installed(freezing);
    const CScopedNoAnswerBound bound(kNoAnswerBound);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ScanAndTick());
        const std::string destination = volume.Path() + "/" + std::to_string(&c - kCases);
        g_point.volume = &volume;
        g_point.before = c.before;
        g_point.frozen = false;
        g_point.afterwards = 0;
        g_point.armed = true;
        {
            CExportFileDialog dialog(nullptr);
            dialog.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kKeptBytes + kZerosBytes,
                              false, 2, false);
            dialog.slotExportBtnClicked(QString::fromStdString(destination));
            ASSERT_NE(dialog.GetTaskPage(), nullptr);
            CExportTaskWidget& page = *dialog.GetTaskPage();
            ASSERT_TRUE(QTest::qWaitFor([] { return g_point.frozen.load(); },
                                        static_cast<int>(std::chrono::milliseconds(kReachedWithin).count())))
                << "the recovery never came to the call, or the volume did not freeze";
            // Ended at once, before the short no-answer bound asks the user.
            ASSERT_TRUE(page.IsRunning());
            // An end that waits on the destination would never come: it is
            // thawed then, so the case fails rather than hangs.
            std::promise<void> ended;
            std::future<void> watchdog = std::async(std::launch::async, [&volume, done = ended.get_future()] {
                if (done.wait_for(kEndWithin) != std::future_status::ready) volume.Freeze(false);
            });
            const auto asked = std::chrono::steady_clock::now();
            if (c.how == eEnd::Stop) {
                page.Stop();
            } else {
                OnModalDialog([](QDialog* box) { box->done(CMessageDialog::ResultOk); });
                dialog.show();
                CloseFromWindowSystem(&dialog);
            }
            EXPECT_TRUE(QTest::qWaitFor([&page] { return page.IsFinished(); }, kEndWithinMs))
                << "the recovery did not end";
            EXPECT_LT(std::chrono::steady_clock::now() - asked, kEndWithin) << "the end waited on the destination";
            EXPECT_TRUE(CFreezableExt4Mount::WaitForHeldWriter(kHeldWithin))
                << "the call does not wait on the frozen destination";
            ended.set_value();
            watchdog.wait();
            EXPECT_TRUE(page.IsFinished());
            EXPECT_TRUE(Status(page).contains(QString::fromUtf8("停止"))) << Status(page).toStdString();
        }
        // The held call goes through once thawed; the run it was left by goes no further.
        ASSERT_TRUE(volume.Freeze(false));
        ASSERT_TRUE(QTest::qWaitFor([] { return CDRDeviceCall::LongestWait(true).count() == 0; }, kEndWithinMs))
            << "the call left behind never returned";
        EXPECT_EQ(g_point.afterwards, 0u) << "the destination was changed after the call that held";
        for (const auto& file : FilesBelow(destination)) {
            const std::string leaf = file.first.substr(file.first.rfind('/') + 1);
            EXPECT_TRUE(IsPartName(leaf) || (leaf == "kept.bin" && file.second.size() == kKeptBytes))
                << leaf << " is not a whole copy";
        }
    }
}

}  // namespace
