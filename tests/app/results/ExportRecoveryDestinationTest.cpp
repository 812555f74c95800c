// The destination page: its status for each place a folder may lie, typed
// paths, the images it must not open, and the way to the opened folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

#include "CExportFileDialog.h"
#include "CExportPathSelectWidget.h"
#include "CExportTaskWidget.h"
#include "CMessageDialog.h"
#include "DiskImageTools.h"
#include "EngineProgress.h"
#include "ExportRecoveryBed.h"
#include "ListRowRecord.h"
#include "ModalDialog.h"
#include "NobodyHome.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "RecordingOpener.h"
#include "RecoveryRun.h"
#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "Screenshot.h"
#include "productadaptermac/DRSelectionTotalsHook.h"

using namespace NORV;

namespace {

TEST_F(ExportRecoveryTest, TheDestinationPageStatusTable)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    struct tagCase {
        const char* why;
        const char* typed;
        ePlace place;
        int status;
        bool confirmEnabled;
    };
    const tagCase kCases[] = {
        {"empty", "", ePlace::kElsewhere, CExportPathSelectWidget::kStatusEmpty, false},
        {"the scanned partition", "/media/scanned/out", ePlace::kScannedImage,
         CExportPathSelectWidget::kStatusScannedDrive, true},
        {"NTFS", "/media/ntfs/out", ePlace::kNtfs, CExportPathSelectWidget::kStatusNtfs, false},
        {"NTFS wins over the scanned partition", "/media/x", ePlace::kNtfsOnScannedImage,
         CExportPathSelectWidget::kStatusNtfs, false},
        {"nothing resolves", "/nowhere/at/all", ePlace::kUnresolvable, CExportPathSelectWidget::kStatusScannedDrive,
         true},
        {"any other folder", "/media/usb/out", ePlace::kElsewhere, CExportPathSelectWidget::kStatusUsable, true},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        Describe(c.place);
        CExportPathSelectWidget page(nullptr);
        page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB + kMiB / 2, false);
        page.findChild<QLineEdit*>("exportPathEdit")->setText(Utf8(c.typed));
        EXPECT_EQ(page.GetStatus(), c.status);
        EXPECT_EQ(page.findChild<QPushButton*>("exportConfirmButton")->isEnabled(), c.confirmEnabled);
        QLabel* needed = page.findChild<QLabel*>("exportNeededLabel");
        EXPECT_EQ(needed->isHidden(), c.status != CExportPathSelectWidget::kStatusUsable);
        if (c.status == CExportPathSelectWidget::kStatusUsable) {
            EXPECT_EQ(needed->text(), Utf8("所需空间：1.50 MB"));
        }
        QSignalSpy confirmed(&page, &CExportPathSelectWidget::signalExportBtnClicked);
        if (c.status == CExportPathSelectWidget::kStatusScannedDrive) {
            bool asked = false;
            OnModalDialog([&asked](QDialog* box) {
                asked = qobject_cast<CMessageDialog*>(box) != nullptr;
                box->done(1);
            });
            page.slotExportBtnClicked(false);
            EXPECT_TRUE(asked);
            EXPECT_EQ(confirmed.count(), 0) << "nothing starts";
        } else if (c.confirmEnabled) {
            page.slotExportBtnClicked(false);
            ASSERT_EQ(confirmed.count(), 1);
            EXPECT_EQ(confirmed.at(0).at(0).toString(), Utf8(c.typed));
        }
    }
}

TEST_F(ExportRecoveryTest, TypedBackslashesAreUsedAsSlashes)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    Describe(ePlace::kElsewhere);
    CExportPathSelectWidget page(nullptr);
    page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, 1, false);
    QLineEdit* edit = page.findChild<QLineEdit*>("exportPathEdit");
    edit->setText(Utf8("/media\\usb\\out"));
    EXPECT_EQ(g_describedPath, "/media/usb/out");
    EXPECT_EQ(edit->text(), Utf8("/media\\usb\\out"));
    QSignalSpy confirmed(&page, &CExportPathSelectWidget::signalExportBtnClicked);
    page.slotExportBtnClicked(false);
    ASSERT_EQ(confirmed.count(), 1);
    EXPECT_EQ(confirmed.at(0).at(0).toString(), Utf8("/media/usb/out"));
}

// How many times the watched files were opened while the object lived.
class COpenCount {
public:
    COpenCount() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~COpenCount() { close(m_fd); }
    // Closes too: two opens in a row not yet read would be told as one.
    bool Watch(const std::string& path)
    {
        return inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0;
    }
    int Opens() const
    {
        int opens = 0;
        alignas(inotify_event) char events[4096];
        ssize_t got = 0;
        while ((got = read(m_fd, events, sizeof(events))) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd;
};

// Each text typed is checked against the scanned drive, which the scan reads
// through its own descriptor: where a folder lies has nothing to do with the
// listed images, so typing a path opens none of them (once it opened every
// one of them several times per key, and the typing lagged).
TEST_F(ExportRecoveryTest, TypingADestinationOpensNoListedImage)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    COpenCount count;
    ASSERT_TRUE(count.Watch(s_fatDisk));
    const std::string typed = s_folder->Path() + "/typed/out";
    {
        CExportPathSelectWidget page(nullptr);
        page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB, false);
        QLineEdit* edit = page.findChild<QLineEdit*>("exportPathEdit");
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(typed));
        EXPECT_EQ(page.GetCurrentPath().toStdString(), typed);
        EXPECT_NE(page.GetStatus(), CExportPathSelectWidget::kStatusEmpty);
    }
    EXPECT_EQ(count.Opens(), 0) << "after " << typed.size() << " keys";
}

// As a user goes: a folder typed into the destination page, confirmed, the
// recovery watched, and the open button that shows the dated folder (its
// blank percent-encoded) and closes the dialog with 1.
TEST_F(ExportRecoveryTest, FromTheDestinationToTheOpenedFolder)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    TickPathTree();
    unsigned long long largest = 0, total = 0, maximum = 0;
    unsigned int ticked = 0;
    GetSelectionTotals()(largest, total, maximum, ticked, Views(), kTreePath, 0, 0);
    CRecordingOpener opener;
    opener.SetInvokingUser();
    setenv("TOLVAREC_URL_OPENER", opener.Script().c_str(), 1);
    CTestFolder destination;
    chmod(destination.Path().c_str(), 0777);
    auto* dialog = new CExportFileDialog(nullptr);
    dialog->Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, total, false, ticked, false);
    QString folder;
    OnModalDialog(
        [&](QDialog* shown) {
            auto* page = shown->findChild<CExportPathSelectWidget*>();
            QTest::keyClicks(page->findChild<QLineEdit*>("exportPathEdit"),
                             QString::fromStdString(destination.Path() + "/new"));
            QTest::mouseClick(page->findChild<QPushButton*>("exportConfirmButton"), Qt::LeftButton);
            CExportTaskWidget* progress = dialog->GetTaskPage();
            ASSERT_NE(progress, nullptr);
            ASSERT_TRUE(WaitFinished(*progress));
            EXPECT_EQ(Status(*progress), Utf8(kDone));
            folder = progress->GetFolder();
            QTest::mouseClick(progress->findChild<QPushButton*>("exportOpenButton"), Qt::LeftButton);
        },
        20000);
    EXPECT_EQ(dialog->exec(), 1);
    unsetenv("TOLVAREC_URL_OPENER");
    unsetenv("SUDO_UID");
    ExpectDatedFolder(destination.Path() + "/new", folder);
    const std::vector<std::string> lines = opener.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], QUrl::fromLocalFile(folder).toEncoded().toStdString());
    EXPECT_NE(lines[2].find("%20"), std::string::npos);
    EXPECT_EQ(LeavesBelow(folder.toStdString()).size(), ticked);
}

// The destination page judges the typed path as the recovery will: a file,
// a folder the user may not write, or a path that leads nowhere keeps the
// confirm button off and says why; a missing folder below a writable one is
// fine (the recovery makes it).
TEST_F(ExportRecoveryTest, TheDestinationPageRefusesPathsThatTakeNoFile)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    Describe(ePlace::kElsewhere);
    // Run as root, paths are judged with the rights of the user it acts for.
    CTestFolder folder;
    std::unique_ptr<CNobodyHome> nobody;
    std::string home = folder.Path();
    std::string readOnly = folder.File("read-only");
    if (geteuid() == 0) {
        nobody = std::make_unique<CNobodyHome>();
        ASSERT_TRUE(nobody->Made());
        home = nobody->Home();
        readOnly = nobody->RootShared();
    } else {
        ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    }
    const std::string file = home + "/plain";
    ASSERT_EQ(close(open(file.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    struct tagCase {
        const char* why;
        std::string path;
        const char* reason;  // null: usable
    };
    const tagCase kCases[] = {
        {"a file", file, "目标路径不是文件夹"},
        {"below a file", file + "/inner", "目标路径不是文件夹"},
        {"a folder that cannot be written", readOnly, "目标文件夹不可写入"},
        {"a missing folder in one that cannot be written", readOnly + "/new", "目标文件夹不存在且无法创建"},
        {"a missing folder below the process list", "/proc/nosuchdir/x", "目标文件夹不存在且无法创建"},
        {"a relative path", "relative/folder", "目标路径不是完整路径"},
        {"a relative path, judged by the real describer", "relative/folder", "目标路径不是完整路径"},
        {"a missing folder below a writable one", home + "/new", nullptr},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // The real describer cannot place a relative path, which once read as the scanned drive.
        SetDestinationDescriber(std::string(c.why).find("real") != std::string::npos ? nullptr : &DescribeAsGiven);
        CExportPathSelectWidget page(nullptr);
        page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB, false);
        page.findChild<QLineEdit*>("exportPathEdit")->setText(QString::fromStdString(c.path));
        const bool usable = c.reason == nullptr;
        EXPECT_EQ(page.GetStatus(),
                  usable ? CExportPathSelectWidget::kStatusUsable : CExportPathSelectWidget::kStatusUnusable);
        EXPECT_EQ(page.findChild<QPushButton*>("exportConfirmButton")->isEnabled(), usable);
        QLabel* error = page.findChild<QLabel*>("exportErrorLabel");
        EXPECT_EQ(error->isHidden(), usable);
        if (!usable) {
            EXPECT_TRUE(error->text().startsWith(Utf8(c.reason))) << error->text().toStdString();
        }
    }
}

// A folder on an external volume whose node only root may open and whose
// image lies where only root may look, as nothing of a stick but its mount
// is a user's: with a user's rights as with root's, it is no folder on the
// scanned drive.
TEST_F(ExportRecoveryTest, AFolderOnAVolumeOnlyRootMayOpenIsOffTheScannedDrive)
{
    ASSERT_TRUE(Scan("(FAT32)"));
    SetDestinationDescriber(nullptr);
    CReservedExt4Mount volume(32 * kMiB, CReservedExt4Mount::eImageReach::kRootAlone);
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    const std::string folder = volume.Path() + "/out";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(CScopedUserRights::HandOver(folder));
    struct tagRights {
        const char* name;
        bool user;
    };
    // clang-format off
    const tagRights kRights[] = {
        {"root", false},
        {"user", true},
    };
    // clang-format on
    for (const tagRights& rights : kRights) {
        SCOPED_TRACE(rights.name);
        std::optional<CScopedUserRights> user;
        if (rights.user) {
            user.emplace();
            ASSERT_TRUE(user->Dropped());
        }
        CExportPathSelectWidget page(nullptr);
        page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB, false);
        page.findChild<QLineEdit*>("exportPathEdit")->setText(QString::fromStdString(folder));
        EXPECT_EQ(page.GetStatus(), CExportPathSelectWidget::kStatusUsable)
            << page.findChild<QLabel*>("exportErrorLabel")->text().toStdString();
    }
}

// A folder typed into a mount whose file-system daemon stopped: the page
// tells that its disk does not answer within seconds, never waiting on the
// mount, and each further key into it at once.
TEST_F(ExportRecoveryTest, AFolderTypedIntoAMountThatHangsIsToldWithoutWaiting)
{
    // The mount's look is given this long; past it, the page waited on the mount.
    constexpr std::chrono::seconds kToldWithin{5};
    constexpr std::chrono::seconds kToldAtOnce{1};
    ASSERT_TRUE(Scan("(FAT32)"));
    Describe(ePlace::kElsewhere);
    CKillableFuseMount mount(16 * kMiB);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    ASSERT_TRUE(mount.Freeze(true));
    CUnfreezeLate answersLate(mount, std::chrono::seconds(30));
    CExportPathSelectWidget page(nullptr);
    page.Initialize(kTreePath, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree, kMiB, false);
    QLineEdit* edit = page.findChild<QLineEdit*>("exportPathEdit");
    struct tagKey {
        const char* name;
        const char* typed;
        std::chrono::seconds within;
    };
    // clang-format off
    const tagKey kKeys[] = {
        {"first", "/out",  kToldWithin},
        {"next",  "/out2", kToldAtOnce},
    };
    // clang-format on
    for (const tagKey& key : kKeys) {
        SCOPED_TRACE(key.name);
        const auto began = std::chrono::steady_clock::now();
        edit->setText(QString::fromStdString(mount.Path() + key.typed));
        EXPECT_LT(std::chrono::steady_clock::now() - began, key.within) << "the page waited on the mount";
        EXPECT_EQ(page.GetStatus(), CExportPathSelectWidget::kStatusUnusable);
        EXPECT_EQ(page.findChild<QLabel*>("exportErrorLabel")->text(),
                  Utf8("目标位置所在的磁盘没有响应，请重新选择！"));
        EXPECT_FALSE(page.findChild<QPushButton*>("exportConfirmButton")->isEnabled());
    }
}

}  // namespace
