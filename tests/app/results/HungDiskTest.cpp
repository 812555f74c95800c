// Work over a FAT32 disk scanned by the process's scan driver, whose reads
// then hang (held until the test lets them go, as a disk behind a stopped
// bridge), or whose recovery's destination stops taking writes (an ext4
// volume frozen): the user's stop ends a scan, a recovery and a single-file
// copy at once, keeping the files already written whole and no part under a
// real name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CEndingSignals.h"
#include "CEngineTask.h"
#include "CExportFileDialog.h"
#include "CExportFileItem.h"
#include "CExportPathSelectWidget.h"
#include "CExportTaskWidget.h"
#include "CFilePreviewDialog.h"
#include "CHang.h"
#include "CMessageDialog.h"
#include "CReadDataThread.h"
#include "CTitleBarWidget.h"
#include "Common/CDRDeviceCall.h"
#include "DiskImageTools.h"
#include "EngineScanCalls.h"
#include "FileSystem/IDRFileSystem.h"
#include "ImageDiskScan.h"
#include "ImageDriveRow.h"
#include "ListRowRecord.h"
#include "ModalDialog.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecoveryRun.h"
#include "ScanDriverTestBed.h"
#include "Scaner/CDRRealFileHandle.h"
#include "ScannedViews.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kVolumeBytes = 40 * kMiB;
constexpr unsigned kFileCount = 3;
// The cases hang their disks on purpose: a stop lets the stuck call go once
// it waited this long rather than the 3 s the program waits.
constexpr std::chrono::milliseconds kNoAnswerBound{500};
// Far past the bound: a stop that took this long waited on the disk.
constexpr std::chrono::seconds kStopWithin{8};
constexpr int kStopWithinMs = 8000;
const char* const kDisks[] = {"hung-checked.img",
                              "hung-single.img",
                              "hung-signal.img",
                              "hung-scan.img",
                              "hung-before-copy.img",
                              "frozen-destination.img",
                              "frozen-before.img",
                              "hung-single-stopped.img",
                              "hung-single-cancelled.img",
                              "frozen-single-stopped.img",
                              "frozen-single-cancelled.img",
                              "hung-asked.img",
                              "answers-again.img"};
// Disks of their own holding a text file, for the previews and for the
// icon view's thumbnail.
const char kPreviewDisk[] = "hung-preview.img";
const char kThumbnailDisk[] = "hung-thumbnail.img";
const char kPreviewClosedDisk[] = "hung-preview-closed.img";
const char kPreviewPageGoneDisk[] = "hung-preview-page-gone.img";
const char kPreviewFile[] = "note.txt";

QString Status(CExportTaskWidget& page)
{
    return page.findChild<QLabel*>("exportStatusLabel")->text().remove(QRegularExpression("<[^>]*>"));
}

// Runs what must return within the bound on the window's thread; if it does
// not, nothing can end the wait but the end of the program, which says why.
void WithinOrAbort(const char* what, std::chrono::milliseconds bound, const std::function<void()>& step)
{
    std::promise<void> done;
    std::future<void> watchdog = std::async(std::launch::async, [what, bound, returned = done.get_future()] {
        if (returned.wait_for(bound) == std::future_status::ready) return;
        std::fprintf(stderr, "%s did not return within %lld ms: the window's thread waits for good\n", what,
                     static_cast<long long>(bound.count()));
        std::abort();
    });
    step();
    done.set_value();
    watchdog.wait();
}

// Cancels the no-answer question once it comes within `within` ms; `told`
// says whether it offered 重试.
void CancelWhenAsked(bool& told, int within)
{
    OnModalDialog(
        [&told](QDialog* box) {
            told = ButtonsInOrder(box).contains(QStringLiteral("重试"));
            for (QPushButton* button : box->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("取消")) button->click();
        },
        within);
}

// Whether every call left behind returned, once its disk answers again.
bool LeftCallsReturned()
{
    return QTest::qWaitFor([] { return NORV::CDRDeviceCall::LongestWait(true).count() == 0; }, kStopWithinMs);
}

// Nothing below the destination was kept under a name: what is there is a part.
void ExpectNothingKept(const std::string& destination)
{
    for (const auto& file : FilesBelow(destination))
        EXPECT_TRUE(IsPartName(file.first.substr(file.first.rfind('/') + 1))) << file.first << " was kept";
}

class HungDiskTest : public ::testing::Test, protected CScannedViews {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        std::vector<std::string> copy;
        for (unsigned i = 0; i < kFileCount; ++i)
            copy.push_back(s_folder->Write("file" + std::to_string(i) + ".bin",
                                           PatternFiller(2 * kMiB, static_cast<char>('a' + i))));
        const std::string volume = s_folder->File("fat32.img");
        const std::vector<std::string> files = copy;
        copy.push_back("::");
        s_made = MakeFat32Image(volume, kVolumeBytes, 512, 1) && RunMtool("mcopy", volume, copy);
        // One disk for each case: a disk left unanswered reads nothing until
        // a later act finds it answering again.
        std::string images;
        for (const char* disk : kDisks) {
            s_made = s_made && MakeDiskAroundVolume(s_folder->File(disk), volume, "c");
            images += (images.empty() ? "" : ":") + s_folder->File(disk);
        }
        for (const std::string& path : files) std::remove(path.c_str());
        std::remove(volume.c_str());
        const std::string notes = s_folder->File("notes.img");
        const std::string note = s_folder->Write(kPreviewFile, std::string(8192, 'n') + "\n");
        s_made = s_made && MakeFat32Image(notes, kVolumeBytes, 512, 1) && RunMtool("mcopy", notes, {note, "::"});
        for (const char* disk : {kPreviewDisk, kThumbnailDisk, kPreviewClosedDisk, kPreviewPageGoneDisk}) {
            s_made = s_made && MakeDiskAroundVolume(s_folder->File(disk), notes, "c");
            images += ":" + s_folder->File(disk);
        }
        std::remove(note.c_str());
        std::remove(notes.c_str());
        setenv("TOLVAREC_DISK_IMAGES", images.c_str(), 1);
        NORV::CDRDeviceCall::SetNoAnswerBound(kNoAnswerBound);
    }
    static void TearDownTestSuite()
    {
        NORV::CDRDeviceCall::SetNoAnswerBound(NORV::CDRDeviceCall::kNoAnswer);
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_made) << "the image tools failed"; }

    void TearDown() override { Forget(); }

    // Chooses the image's drive for a scan into the views.
    bool ChooseImage(const std::string& image)
    {
        return ChooseDrive([this, &image](int row) { return RowReadsImage(m_drives, row, image); });
    }

    bool Scan(const std::string& image) { return ChooseImage(image) && ScanChosenDrive(); }

    // Scans the disk afresh and chooses what is recovered from it: file0.bin
    // alone (its record) or every file (ticked). The disk the scan read, or
    // none when the scan or the choice failed.
    CDRRefPtr<IDRFileHandle> ScanAndChoose(const char* disk, bool single, tagSTD_FILEINFO& record)
    {
        Forget();
        if (!Scan(s_folder->File(disk))) return nullptr;
        if (single && !RecordOf("file0.bin", record)) return nullptr;
        if (!single) TickPathTree();
        return ScannedDisk();
    }

    // The list's row of the file named, past the last row when none.
    int RowOf(const char* name)
    {
        int row = 0;
        while (row < m_list.GetItemCount() &&
               m_list.data(m_list.index(row), QListModelCommon::kRoleName).toString() != QLatin1String(name))
            ++row;
        return row;
    }

    static CDRRefPtr<IDRFileHandle> ScannedDisk()
    {
        auto* adapter =
            static_cast<CDRProductAdapter*>(static_cast<CDataRecoveryScanDriver*>(GetScanDrive())->GetAdapter());
        return FileHandleOf(CDRRefPtr<IDRFileSystem>::Adopt(adapter->GetScanFileSystem()).Get());
    }

    static CTestFolder* s_folder;
    static bool s_made;
};

CTestFolder* HungDiskTest::s_folder = nullptr;
bool HungDiskTest::s_made = false;

// The stop returns while the disk still hangs, for the recovery of the
// checked files, for the single-file copy and for a stop by signal; the page
// says it stopped, and the destination holds only whole files under their
// names.
TEST_F(HungDiskTest, AStopEndsARecoveryWhoseDiskHangsAtOnce)
{
    // clang-format off
    const struct {
        const char* name;
        bool single;
        bool bySignal;
        const char* disk;
    } kCases[] = {
        {"checked files", false, false, kDisks[0]},
        {"single file", true, false, kDisks[1]},
        {"checked files, stopped by a signal", false, true, kDisks[2]},
    };
    // clang-format on
    ASSERT_NE(CEndingSignals::Install(*QCoreApplication::instance()), nullptr);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tagSTD_FILEINFO record{};
        const CDRRefPtr<IDRFileHandle> disk = ScanAndChoose(c.disk, c.single, record);
        ASSERT_TRUE(disk);
        const std::string destination = s_folder->File(std::string("out-") + c.disk);
        CHang gate(*disk);
        ASSERT_TRUE(gate);
        {
            CExportTaskWidget page(nullptr);
            page.Initialize(QString::fromStdString(destination), kTreePath, c.single ? &m_list : nullptr, &m_pathTree,
                            &m_typeTree, &m_deletedTree, false, c.single ? 1 : kFileCount, c.single ? &record : nullptr,
                            QStringLiteral("file0.bin"));
            ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the recovery read nothing";
            ASSERT_TRUE(page.IsRunning());
            // A stop that waits on the disk would never return: the disk
            // answers then, so the case fails rather than hangs.
            std::promise<void> stopped;
            std::future<void> watchdog = std::async(std::launch::async, [&gate, done = stopped.get_future()] {
                if (done.wait_for(kStopWithin) != std::future_status::ready) gate->Answer();
            });
            const auto asked = std::chrono::steady_clock::now();
            // The stop returns at once; the end comes as the run's handle
            // hands it on.
            if (c.bySignal)
                ASSERT_EQ(kill(getpid(), SIGTERM), 0);
            else
                page.Stop();
            EXPECT_TRUE(QTest::qWaitFor([&page] { return page.IsFinished(); }, kStopWithinMs)) << "the end never came";
            EXPECT_LT(std::chrono::steady_clock::now() - asked, kStopWithin) << "the stop waited on the disk";
            stopped.set_value();
            watchdog.wait();
            EXPECT_TRUE(page.IsFinished());
            EXPECT_TRUE(Status(page).contains(QString::fromUtf8("停止"))) << Status(page).toStdString();
        }
        for (const auto& file : FilesBelow(destination)) {
            const std::string leaf = file.first.substr(file.first.rfind('/') + 1);
            EXPECT_TRUE(IsPartName(leaf) || file.second.size() == 2 * kMiB) << leaf << " is not whole";
        }
    }
}

// The destination stops taking writes (its file system frozen) while the
// recovery writes: for the checked files as the middle one is copied (the
// one walked before it kept), for the single file as it is copied. The stop
// button, the dialog's × (confirmed), an ending signal and a cancel when
// the user is told of it return while the write still hangs; the page says
// it stopped (and the log too, for a signal, while the write still hangs),
// the file kept stays whole under its name, and the copy under way never
// takes its name, also once the write went through.
TEST_F(HungDiskTest, ARecoveryWhoseDestinationStopsTakingWritesEndsAtOnce)
{
    enum class eEnd { Stop, Close, Signal, Cancel };
    // clang-format off
    const struct {
        const char* name;
        bool single;
        eEnd how;
    } kCases[] = {
        {"checked files, stopped", false, eEnd::Stop},
        {"single file, stopped", true, eEnd::Stop},
        {"checked files, closed by the desktop's x", false, eEnd::Close},
        {"single file, closed by the desktop's x", true, eEnd::Close},
        {"checked files, stopped by a signal", false, eEnd::Signal},
        {"checked files, cancelled when told", false, eEnd::Cancel},
        {"single file, cancelled when told", true, eEnd::Cancel},
    };
    // clang-format on
    CFreezableExt4Mount volume(0x4000000);  // 64 MiB
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    ASSERT_NE(CEndingSignals::Install(*QCoreApplication::instance()), nullptr);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tagSTD_FILEINFO record{};
        const CDRRefPtr<IDRFileHandle> disk = ScanAndChoose(kDisks[5], c.single, record);
        ASSERT_TRUE(disk);
        const std::string destination = volume.Path() + "/" + std::to_string(&c - kCases);
        // Held as the copy has read the bytes of the file it then writes:
        // the middle one of the checked files.
        CHang gate(*disk, false, PatternFiller(7, c.single ? 'a' : 'b'));
        ASSERT_TRUE(gate);
        // Told once the write waited, the user cancels.
        const int toldWithin = kStopWithinMs + static_cast<int>(kNoAnswerBound.count());
        bool told = false;
        if (c.how == eEnd::Cancel) CancelWhenAsked(told, toldWithin);
        {
            CExportFileDialog dialog(nullptr);
            if (c.single)
                dialog.Initialize(kTreePath, &m_list, &m_pathTree, &m_typeTree, &m_deletedTree, &record, false,
                                  QStringLiteral("file0.bin"), false);
            else
                dialog.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kFileCount * 2 * kMiB,
                                  false, kFileCount, false);
            dialog.slotExportBtnClicked(QString::fromStdString(destination));
            ASSERT_NE(dialog.GetTaskPage(), nullptr);
            CExportTaskWidget& page = *dialog.GetTaskPage();
            ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the recovery never read the file held";
            ASSERT_TRUE(volume.Freeze(true));
            gate->Answer();
            ASSERT_TRUE(CFreezableExt4Mount::WaitForHeldWriter(std::chrono::seconds(10)))
                << "no write waits on the frozen destination";
            ASSERT_TRUE(page.IsRunning());
            // An end that waits on the destination would never come: it is
            // thawed then, so the case fails rather than hangs.
            const auto bound = c.how == eEnd::Cancel ? std::chrono::milliseconds(toldWithin) : kStopWithin;
            std::promise<void> ended;
            std::future<void> watchdog = std::async(std::launch::async, [&, done = ended.get_future()] {
                if (done.wait_for(bound) != std::future_status::ready) volume.Freeze(false);
            });
            const auto asked = std::chrono::steady_clock::now();
            if (c.how == eEnd::Stop) page.Stop();
            if (c.how == eEnd::Close) {
                OnModalDialog([](QDialog* box) { box->done(CMessageDialog::ResultOk); });
                dialog.show();
                CloseFromWindowSystem(&dialog);
            }
            const std::string log = s_folder->File(std::string("signal-") + std::to_string(&c - kCases) + ".log");
            if (c.how == eEnd::Signal) {
                ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
                GetTarskLogger()->SetLevel(0, 1);
                ASSERT_EQ(kill(getpid(), SIGTERM), 0);
            }
            EXPECT_TRUE(QTest::qWaitFor([&page] { return page.IsFinished(); }, static_cast<int>(bound.count())))
                << "the recovery did not end";
            EXPECT_LT(std::chrono::steady_clock::now() - asked, bound) << "the end waited on the destination";
            ended.set_value();
            watchdog.wait();
            EXPECT_TRUE(page.IsFinished());
            EXPECT_TRUE(Status(page).contains(QString::fromUtf8("停止"))) << Status(page).toStdString();
            if (c.how == eEnd::Signal) {
                // Said while the copy under way still waits on the frozen destination.
                GetTarskLogger()->Close();
                const std::vector<uint8_t> bytes = ReadFileBytes(log, 0, 0x10000);  // 64 KiB
                const std::string logged(bytes.begin(), bytes.end());
                EXPECT_NE(logged.find("the recovery was stopped by signal " + std::to_string(SIGTERM)),
                          std::string::npos)
                    << logged;
            }
            if (c.how == eEnd::Cancel) {
                EXPECT_TRUE(told) << "the user was not told of the destination";
            }
        }
        // The write goes through once thawed; the copy left behind names nothing.
        ASSERT_TRUE(volume.Freeze(false));
        ASSERT_TRUE(LeftCallsReturned());
        unsigned kept = 0;
        for (const auto& file : FilesBelow(destination)) {
            const std::string leaf = file.first.substr(file.first.rfind('/') + 1);
            if (IsPartName(leaf)) continue;
            ++kept;
            EXPECT_TRUE(!c.single && leaf != "file1.bin" && file.second.size() == 2 * kMiB) << leaf << " was not kept";
        }
        EXPECT_EQ(kept, c.single ? 0u : 1u) << "not the one file kept before the destination froze";
    }
}

// One file copied from the preview, stuck on a source that does not answer
// or on a destination that takes no writes, stopped or cancelled while
// stuck: the copy reads stopped with nothing recovered (the bar not full, no
// folder offered to open), and once the disk answers again the dialog's x
// closes the dialog at once and the window goes on answering; nothing keeps
// the file's name, and the copy's part goes too.
TEST_F(HungDiskTest, AStuckSingleCopyEndsAsARunAndItsDialogClosesOnceTheDiskAnswers)
{
    enum class eStuck { Source, Destination };
    enum class eEnd { Stop, Cancel };
    // clang-format off
    const struct {
        const char* name;
        eStuck stuck;
        eEnd how;
        const char* disk;
    } kCases[] = {
        {"source hangs, stopped", eStuck::Source, eEnd::Stop, kDisks[7]},
        {"source hangs, cancelled when told", eStuck::Source, eEnd::Cancel, kDisks[8]},
        {"destination frozen, stopped", eStuck::Destination, eEnd::Stop, kDisks[9]},
        {"destination frozen, cancelled when told", eStuck::Destination, eEnd::Cancel, kDisks[10]},
    };
    // clang-format on
    CFreezableExt4Mount volume(0x4000000);  // 64 MiB
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    const int toldWithin = kStopWithinMs + static_cast<int>(kNoAnswerBound.count());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tagSTD_FILEINFO record{};
        const CDRRefPtr<IDRFileHandle> disk = ScanAndChoose(c.disk, true, record);
        ASSERT_TRUE(disk);
        const std::string destination = volume.Path() + "/" + c.disk;
        const bool frozen = c.stuck == eStuck::Destination;
        // The source hangs at its first read by the copy; or the copy is held
        // once it read its first bytes, until the destination froze.
        CHang gate(*disk, false, frozen ? PatternFiller(7, 'a') : std::string());
        ASSERT_TRUE(gate);
        bool told = false;
        if (c.how == eEnd::Cancel) CancelWhenAsked(told, toldWithin);
        // Freed below, as the window that opened it frees it.
        QPointer<CExportFileDialog> dialog = new CExportFileDialog(nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->Initialize(kTreePath, &m_list, &m_pathTree, &m_typeTree, &m_deletedTree, &record, false,
                           QStringLiteral("file0.bin"), false);
        dialog->slotExportBtnClicked(QString::fromStdString(destination));
        ASSERT_NE(dialog->GetTaskPage(), nullptr);
        CExportTaskWidget& page = *dialog->GetTaskPage();
        ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the copy never read its source";
        if (frozen) {
            ASSERT_TRUE(volume.Freeze(true));
            gate->Answer();
            ASSERT_TRUE(CFreezableExt4Mount::WaitForHeldWriter(std::chrono::seconds(10)))
                << "no write waits on the frozen destination";
        }
        ASSERT_TRUE(page.IsRunning());
        const auto bound = std::chrono::milliseconds(c.how == eEnd::Cancel ? toldWithin : kStopWithinMs);
        WithinOrAbort("the copy's stop", bound, [&] {
            if (c.how == eEnd::Stop) page.Stop();
            EXPECT_TRUE(QTest::qWaitFor([&page] { return page.IsFinished(); }, static_cast<int>(bound.count())))
                << "the copy did not end";
        });
        ASSERT_TRUE(page.IsFinished()) << "the copy did not end while stuck";
        EXPECT_EQ(Status(page), QString::fromUtf8("数据恢复已停止：已恢复0个文件，1个文件未恢复"));
        EXPECT_NE(page.findChild<QProgressBar*>("exportProgressBar")->value(), 100);
        EXPECT_TRUE(page.findChild<QPushButton*>("exportOpenButton")->isHidden())
            << "打开 is offered for a folder where nothing was kept";
        if (c.how == eEnd::Cancel) {
            EXPECT_TRUE(told) << "the user was not told of the disk";
        }
        // The disk answers again; the call left behind returns.
        if (frozen) {
            ASSERT_TRUE(volume.Freeze(false));
        }
        gate->Answer();
        ASSERT_TRUE(LeftCallsReturned()) << "the call left behind never returned";
        dialog->show();
        bool closed = false;
        WithinOrAbort("the dialog's close", 2 * kStopWithin, [&] {
            CloseFromWindowSystem(dialog);
            closed = QTest::qWaitFor([&dialog] { return !dialog->isVisible(); }, kStopWithinMs);
            delete dialog.data();
        });
        EXPECT_TRUE(closed) << "the dialog stayed";
        bool answered = false;
        QTimer::singleShot(0, [&answered] { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&answered] { return answered; }, kStopWithinMs)) << "the window does not answer";
        ExpectNothingKept(destination);
        EXPECT_TRUE(QTest::qWaitFor([&destination] { return FilesBelow(destination).empty(); }, kStopWithinMs))
            << "the copy's part was left behind";
    }
}

// The question whether to stop, asked over a copy stuck on a disk that does
// not answer, goes by itself when the run ends meanwhile (here by an ending
// signal): no question stays open over a run that is over.
TEST_F(HungDiskTest, TheStopQuestionGoesWhenTheRunEndsMeanwhile)
{
    tagSTD_FILEINFO record{};
    const CDRRefPtr<IDRFileHandle> disk = ScanAndChoose(kDisks[11], true, record);
    ASSERT_TRUE(disk);
    CHang gate(*disk);
    ASSERT_TRUE(gate);
    ASSERT_NE(CEndingSignals::Install(*QCoreApplication::instance()), nullptr);
    CExportFileDialog dialog(nullptr);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.Initialize(kTreePath, &m_list, &m_pathTree, &m_typeTree, &m_deletedTree, &record, false,
                      QStringLiteral("file0.bin"), false);
    dialog.slotExportBtnClicked(QString::fromStdString(s_folder->File("out-asked")));
    ASSERT_NE(dialog.GetTaskPage(), nullptr);
    CExportTaskWidget& page = *dialog.GetTaskPage();
    ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the copy never read its source";
    bool asked = false;
    OnModalDialog([&asked](QDialog* box) {
        asked = ButtonsInOrder(box).contains(QStringLiteral("确定"));
        kill(getpid(), SIGTERM);
    });
    dialog.show();
    WithinOrAbort("the stop question", std::chrono::milliseconds(2 * kStopWithinMs),
                  [&] { CloseFromWindowSystem(&dialog); });
    gate->Answer();
    EXPECT_TRUE(asked) << "the user was not asked";
    EXPECT_TRUE(page.IsFinished());
    EXPECT_TRUE(dialog.isVisible()) << "the dialog went with the question";
}

// A single-file copy asked for while the disk already hangs: its run starts
// at once (nothing of it waits on the window's thread), the user is told the
// disk does not answer as for any recovery, a cancel ends it within seconds,
// and nothing is written.
TEST_F(HungDiskTest, ACopyFromADiskThatHangsIsToldAndEndsAtTheUsersCancel)
{
    ASSERT_TRUE(Scan(s_folder->File(kDisks[4])));
    tagSTD_FILEINFO record{};
    ASSERT_TRUE(RecordOf("file0.bin", record));
    const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
    ASSERT_TRUE(disk);
    CHang gate(*disk, true);
    ASSERT_TRUE(gate);
    const int toldWithin = kStopWithinMs + static_cast<int>(kNoAnswerBound.count());
    bool told = false;
    CancelWhenAsked(told, toldWithin);
    const std::string destination = s_folder->File("out-before-copy");
    CExportTaskWidget page(nullptr);
    WithinOrAbort("the copy's start", kStopWithin, [&] {
        page.Initialize(QString::fromStdString(destination), kTreePath, &m_list, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, 1, &record, QStringLiteral("file0.bin"));
    });
    EXPECT_TRUE(QTest::qWaitFor([&page] { return page.IsFinished(); }, 2 * toldWithin)) << "the copy never ended";
    EXPECT_TRUE(told) << "the user was not told of the disk";
    gate->Answer();
    ASSERT_TRUE(LeftCallsReturned()) << "the call left behind never returned";
    ExpectNothingKept(destination);
}

// A recovery asked for while the destination already takes no writes (its
// file system frozen): the making of its folder, which the single-file copy
// starts on the window's thread, gives up within seconds; the checked files'
// recovery, which makes it on its own thread, is stopped at once. Nothing
// is kept under a name.
TEST_F(HungDiskTest, ARecoveryIntoADestinationAlreadyFrozenEndsWithinSeconds)
{
    // clang-format off
    const struct {
        const char* name;
        bool single;
    } kCases[] = {
        {"checked files", false},
        {"single file", true},
    };
    // clang-format on
    CFreezableExt4Mount volume(0x2000000);  // 32 MiB
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tagSTD_FILEINFO record{};
        ASSERT_TRUE(ScanAndChoose(kDisks[6], c.single, record));
        const std::string destination = volume.Path() + "/" + std::to_string(&c - kCases);
        ASSERT_TRUE(volume.Freeze(true));
        {
            CExportTaskWidget page(nullptr);
            std::promise<void> ended;
            std::future<void> watchdog = std::async(std::launch::async, [&, done = ended.get_future()] {
                if (done.wait_for(kStopWithin) != std::future_status::ready) volume.Freeze(false);
            });
            const auto asked = std::chrono::steady_clock::now();
            page.Initialize(QString::fromStdString(destination), kTreePath, c.single ? &m_list : nullptr, &m_pathTree,
                            &m_typeTree, &m_deletedTree, false, c.single ? 1 : kFileCount, c.single ? &record : nullptr,
                            QStringLiteral("file0.bin"));
            page.Stop();
            EXPECT_TRUE(QTest::qWaitFor([&page] { return page.IsFinished(); }, kStopWithinMs))
                << "the recovery did not end";
            EXPECT_LT(std::chrono::steady_clock::now() - asked, kStopWithin)
                << "the recovery waited on the destination";
            ended.set_value();
            watchdog.wait();
            EXPECT_TRUE(page.IsFinished());
        }
        ASSERT_TRUE(volume.Freeze(false));
        ASSERT_TRUE(LeftCallsReturned());
        ExpectNothingKept(destination);
    }
}

// The disk hangs under a recovery of the checked files, the user stops it
// (the stuck read is left behind), and the disk answers again: it is only
// silent, not gone. The destination page takes a folder, the preview reads
// a file, and the next recovery copies every file whole.
TEST_F(HungDiskTest, ADiskThatAnswersAgainAfterAStoppedRecoveryIsReadAgain)
{
    tagSTD_FILEINFO record{};
    const CDRRefPtr<IDRFileHandle> disk = ScanAndChoose(kDisks[12], false, record);
    ASSERT_TRUE(disk);
    {
        CHang gate(*disk);
        ASSERT_TRUE(gate);
        CExportTaskWidget page(nullptr);
        page.Initialize(QString::fromStdString(s_folder->File("out-stopped-answers-again")), kTreePath, nullptr,
                        &m_pathTree, &m_typeTree, &m_deletedTree, false, kFileCount, nullptr,
                        QStringLiteral("file0.bin"));
        ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the recovery read nothing";
        page.Stop();
        ASSERT_TRUE(QTest::qWaitFor([&page] { return page.IsFinished(); }, kStopWithinMs))
            << "the stop waited on the disk";
        ASSERT_TRUE(
            QTest::qWaitFor([&disk] { return disk->GoneCause() == eSourceLoss::StoppedAnswering; }, kStopWithinMs))
            << "the stuck read was never left";
    }
    ASSERT_TRUE(LeftCallsReturned()) << "the stuck read never returned";
    const std::string destination = s_folder->File("out-answers-again");
    ASSERT_EQ(::mkdir(destination.c_str(), 0700), 0);
    CExportPathSelectWidget choice(nullptr);
    choice.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 1, false);
    choice.findChild<QLineEdit*>("exportPathEdit")->setText(QString::fromStdString(destination));
    EXPECT_EQ(choice.GetStatus(), CExportPathSelectWidget::kStatusUsable);
    EXPECT_EQ(disk->GoneCause(), eSourceLoss::None);
    ASSERT_TRUE(RecordOf("file0.bin", record));
    int row = 0;
    while (row < m_list.GetItemCount() &&
           m_list.data(m_list.index(row), QListModelCommon::kRoleName).toString() != QStringLiteral("file0.bin"))
        ++row;
    CReadDataThread preview(nullptr, row, record.size, *m_list.m_CallPara, Views());
    preview.Start();
    preview.Wait();
    EXPECT_NE(preview.GetReadResult(), CReadDataThread::kReadSourceGone);
    EXPECT_NE(preview.GetReadResult(), CReadDataThread::kReadSourceSilent);
    {
        CExportTaskWidget page(nullptr);
        page.Initialize(QString::fromStdString(destination), kTreePath, nullptr, &m_pathTree, &m_typeTree,
                        &m_deletedTree, false, kFileCount, nullptr, QStringLiteral("file0.bin"));
        ASSERT_TRUE(QTest::qWaitFor([&page] { return page.IsFinished(); }, 30000)) << "the recovery never ended";
    }
    unsigned whole = 0;
    for (const auto& file : FilesBelow(destination)) whole += file.second.size() == 2 * kMiB ? 1u : 0u;
    EXPECT_EQ(whole, kFileCount);
}

// What the preview shows now: the texts of its current page.
QStringList PreviewSays(const CFilePreviewDialog& preview)
{
    QStringList said;
    if (QWidget* page = preview.Pages()->currentWidget())
        for (QLabel* label : page->findChildren<QLabel*>()) said << label->text();
    return said;
}

// The preview of a file on a disk that stopped answering says so once its
// read has not answered for the bound, rather than loading for as long as
// the disk hangs; it asks no run's question.
TEST_F(HungDiskTest, ThePreviewOverASilentDiskSaysSoWithinTheBound)
{
    ASSERT_TRUE(Scan(s_folder->File(kPreviewDisk)));
    tagSTD_FILEINFO record{};
    ASSERT_TRUE(RecordOf(kPreviewFile, record));
    const int row = RowOf(kPreviewFile);
    const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
    ASSERT_TRUE(disk);
    {
        CHang gate(*disk);
        ASSERT_TRUE(gate);
        const tagExportSelection selection{kTreePath, &m_list, &m_pathTree, &m_typeTree, &m_deletedTree, false};
        auto preview =
            std::make_unique<CFilePreviewDialog>(nullptr, QLatin1String(kPreviewFile), row, record.size, selection);
        ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the preview read nothing";
        // The bound, the preview's look and a loaded machine's delay.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return PreviewSays(*preview).contains(QStringLiteral("源磁盘已停止响应，暂时无法预览")); },
            static_cast<int>(kNoAnswerBound.count()) + kStopWithinMs / 2))
            << "the preview says: " << PreviewSays(*preview).join('|').toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a question was asked about the preview's read";
        preview.reset();
    }
    EXPECT_TRUE(LeftCallsReturned()) << "the preview's read never returned";
}

// The preview closed while its read hangs on a disk that stopped
// answering, by its x or as the page it belongs to goes: the window goes on
// at once, and the page lets go of its results while the read still hangs.
// Once the disk answers, the late read touches nothing the page let go of,
// shows nothing, and its reader goes.
TEST_F(HungDiskTest, APreviewClosedWhileItsReadHangsGoesAtOnceAndItsLateReadShowsNothing)
{
    // clang-format off
    const struct {
        const char* name;
        const char* disk;
        bool pageGoes;
    } kCases[] = {
        {"closed by its x", kPreviewClosedDisk, false},
        {"its page goes", kPreviewPageGoneDisk, true},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Forget();
        ASSERT_TRUE(Scan(s_folder->File(c.disk)));
        tagSTD_FILEINFO record{};
        ASSERT_TRUE(RecordOf(kPreviewFile, record));
        const int row = RowOf(kPreviewFile);
        const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
        ASSERT_TRUE(disk);
        CHang gate(*disk);
        ASSERT_TRUE(gate);
        auto page = std::make_unique<QWidget>();
        const tagExportSelection selection{kTreePath, &m_list, &m_pathTree, &m_typeTree, &m_deletedTree, false};
        QPointer<CFilePreviewDialog> preview =
            new CFilePreviewDialog(page.get(), QLatin1String(kPreviewFile), row, record.size, selection);
        preview->show();
        const QPointer<CReadDataThread> reader = preview->Reader();
        const CTitleBarWidget* titleBar = preview->findChild<CTitleBarWidget*>();
        ASSERT_TRUE(titleBar && titleBar->CloseButton()) << "the preview has no x";
        ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the preview read nothing";
        // A close that waits on the disk would wait for good: the disk
        // answers then, so the case fails rather than hangs.
        std::promise<void> closed;
        std::future<void> watchdog = std::async(std::launch::async, [&gate, done = closed.get_future()] {
            if (done.wait_for(kStopWithin) != std::future_status::ready) gate->Answer();
        });
        const auto asked = std::chrono::steady_clock::now();
        if (c.pageGoes)
            page.reset();
        else
            titleBar->CloseButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&preview] { return preview.isNull(); }, kStopWithinMs))
            << "the closed preview never went";
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kStopWithin) << "the close waited on the disk";
        EXPECT_TRUE(reader && reader->IsRunning()) << "the read ended before the disk answered";
        closed.set_value();
        watchdog.wait();
        // As the page moves on: its list, its trees and the scan go.
        Forget();
        gate->Answer();
        EXPECT_TRUE(LeftCallsReturned()) << "the preview's read never returned";
        EXPECT_TRUE(QTest::qWaitFor([&reader] { return reader.isNull(); }, kStopWithinMs))
            << "the reader of the closed preview never went";
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->isVisible()) << "the late read shows " << window->metaObject()->className();
    }
}

// The icon view over a disk that stopped answering: the tile whose
// thumbnail is being read shows its type's picture, no question is asked
// about that read, and the list goes at once when the page lets go of it
// (another folder shown, another search), the read still stuck; once the
// disk answers, the read ends.
TEST_F(HungDiskTest, AThumbnailOverASilentDiskShowsTheTypeAndHoldsNoListing)
{
    ASSERT_TRUE(Scan(s_folder->File(kThumbnailDisk)));
    tagSTD_FILEINFO record{};
    ASSERT_TRUE(RecordOf(kPreviewFile, record));
    auto* tiles = new QListModelCommon;
    tagTreeListInfo views = Views();
    views.pList = tiles;
    IDataRecoveryScanDriver* driver = GetScanDrive();
    int row = 0;
    // The folder that holds the file, listed into the tiles.
    ASSERT_TRUE(AnyPathItem([&](QStandardItem* item) {
        if (driver->StartShowTreeChild(item, kTreePath, views, 0) != 0 || !WaitForTaskEnd(*driver, kThreadListing))
            return false;
        for (row = 0; row < tiles->GetItemCount(); ++row)
            if (tiles->data(tiles->index(row), QListModelCommon::kRoleName).toString() == QLatin1String(kPreviewFile))
                return true;
        return false;
    })) << "no folder lists "
        << kPreviewFile;
    *tiles->m_TreeListInfo = views;
    tiles->m_bTableMode = false;
    const CDRRefPtr<IDRFileHandle> disk = ScannedDisk();
    ASSERT_TRUE(disk);
    CHang gate(*disk);
    ASSERT_TRUE(gate);
    const QVariant tile = tiles->data(tiles->index(row), QListModelCommon::kRolePicture);
    ASSERT_TRUE(gate->WaitForReader(std::chrono::seconds(30))) << "the thumbnail read nothing";
    EXPECT_FALSE(tile.value<QPixmap>().isNull()) << "the tile shows no picture while its thumbnail is read";
    ASSERT_TRUE(QTest::qWaitFor([] { return CDRDeviceCall::LongestWait() >= kNoAnswerBound; }, kStopWithinMs))
        << "the thumbnail's read never waited the bound";
    EXPECT_FALSE(tiles->data(tiles->index(row), QListModelCommon::kRolePicture).value<QPixmap>().isNull())
        << "the tile shows no picture over a silent disk";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a question was asked about the thumbnail's read";
    // A release that waits on the disk would wait for good: the disk
    // answers then, so the case fails rather than hangs.
    std::promise<void> released;
    std::future<void> watchdog = std::async(std::launch::async, [&gate, done = released.get_future()] {
        if (done.wait_for(kStopWithin) != std::future_status::ready) gate->Answer();
    });
    const auto asked = std::chrono::steady_clock::now();
    // As the page lets go of a list.
    tiles->StopReads();
    driver->DeleteAllListItems(tiles, 0, kListTypeFiles);
    delete tiles;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kStopWithin) << "the list's release waited on the disk";
    released.set_value();
    watchdog.wait();
    gate->Answer();
    EXPECT_TRUE(LeftCallsReturned()) << "the thumbnail's read never returned";
}

// The engine's scan service, and the hang its stand-in puts below the
// scanned disk's reads before the scan's thread begins.
tagAdapterScannerServices g_engineServices;
std::unique_ptr<CHang> g_hang;

IDRTaskCtrl* ScanOverHungDisk(IDRScanner* scanner, int mode, IDRFileSystem* fileSystem)
{
    const CDRRefPtr<IDRFileHandle> disk = FileHandleOf(fileSystem);
    if (disk) g_hang = std::make_unique<CHang>(*disk);
    return g_engineServices.scan(scanner, mode, fileSystem);
}

// The scanning page's stop: the run asked to stop hands its end on while
// its disk still hangs, and the page's models go with the run's thread
// still stuck in its read.
TEST_F(HungDiskTest, AStoppedScanWhoseDiskHangsEndsAtOnce)
{
    ASSERT_TRUE(ChooseImage(s_folder->File(kDisks[3])));
    g_engineServices = GetAdapterScannerServices();
    tagAdapterScannerServices hanging = g_engineServices;
    hanging.scan = &ScanOverHungDisk;
    SetAdapterScannerServices(hanging);
    std::unique_ptr<CEngineTask> scan = EngineLink::StartScan({&m_list, &m_pathTree, &m_typeTree, &m_deletedTree}, 0);
    SetAdapterScannerServices(g_engineServices);
    ASSERT_NE(scan->State(), CEngineTask::eRun::NotStarted);
    ASSERT_TRUE(g_hang && *g_hang);
    ASSERT_TRUE((*g_hang)->WaitForReader(std::chrono::seconds(30))) << "the scan read nothing";
    QSignalSpy ended(scan.get(), &CEngineTask::signalEnded);
    scan->Follow(10);
    scan->Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kStopWithinMs)) << "the stop waited on the disk";
    EXPECT_EQ(scan->End(), CEngineTask::eEnd::Stopped);
    scan.reset();
    Forget();
    g_hang.reset();
}

}  // namespace
