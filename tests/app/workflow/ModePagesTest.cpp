// The mode pages over disk images listed by the process's engine: tiles,
// rows, names, clicks, the two dialogs, the binding of the common areas to
// the partition that holds their folder, and a rescan's partition. The
// engine keeps every disk it has listed, so each case offers the disks it
// needs to a scan driver of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>

#include <algorithm>

#include "CBaseModeWidget.h"
#include "CCustomSelectItemWidget.h"
#include "CDeepModeWidget.h"
#include "CDriveSelectItemWidget.h"
#include "CExternalHardModeWidget.h"
#include "CFileSystemDialog.h"
#include "CFormatModeWidget.h"
#include "CQuickModeWidget.h"
#include "CRecycleDriveSelectDialog.h"
#include "DiskImageTools.h"
#include "DriveChoice.h"
#include "EngineDriveCalls.h"
#include "FolderChooserProbe.h"
#include "ImageDiskScan.h"
#include "ModalDialog.h"
#include "ModePageDisks.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "QListModelCommon.h"
#include "Screenshot.h"
#include "VelmoraBasedString.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// Adds Qt's own dialogs to the shared disk fixture, plus two lookups into a page's widgets; each
// case still offers its own set of images.
class ModePagesTest : public CModePageDisksTest {
protected:
    static void SetUpTestSuite()
    {
        CModePageDisksTest::SetUpTestSuite();
        // From here on Qt builds its own dialogs, file and folder choosers included, instead of
        // the platform's.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }
    static QTableWidget* Table(QWidget& page, int index)
    {
        // Tables come in findChildren order; an index past the end gives nullptr instead of
        // failing.
        const QList<QTableWidget*> tables = page.findChildren<QTableWidget*>();
        return index < tables.size() ? tables[index] : nullptr;
    }
    // The texts of each drive tile whose name holds `named`, one line a tile.
    static QStringList TileTexts(CQuickModeWidget& page, const QString& named)
    {
        QStringList shown;
        for (CSelectItemWidget* tile : page.GetTiles()) {
            // Tiles with an item index below zero are skipped, so common areas that resolved to no
            // row never count. Each remaining tile's HTML labels are reduced to plain text and
            // joined with " | ".
            if (tile->GetItemIndex() < 0 || !tile->GetName().contains(named)) continue;
            QStringList texts;
            for (QLabel* label : tile->findChildren<QLabel*>())
                texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            shown << texts.join(" | ");
        }
        return shown;
    }
};

TEST_F(ModePagesTest, QuickPagePlacesSevenPartitionsBehindTheCommonAreas)
{
    Offer({s_disks.fixedDisk}, false);
    struct tagCase {
        int quickMode;
        int areaTiles;
    };
    // Quick mode 0 shows three area tiles (desktop, recycle bin, chosen folder) and mode 3 shows
    // one; the seven fixed partitions follow in both.
    for (const tagCase c : {tagCase{0, 3}, tagCase{3, 1}}) {
        SCOPED_TRACE(c.quickMode);
        CQuickModeWidget page(nullptr, c.quickMode);
        // The spy is made before Load, so it records both the start and the end of the refresh.
        QSignalSpy refresh(&page, &CBaseModeWidget::signalRefreshStateChange);
        ASSERT_TRUE(Load(page));
        ASSERT_EQ(page.GetTiles().size(), static_cast<size_t>(c.areaTiles + 7));
        EXPECT_EQ(page.GetSelectedIndex(), -1) << "no drive is chosen for the user";
        for (size_t i = 0; i < page.GetTiles().size(); ++i) EXPECT_FALSE(page.GetTiles()[i]->IsChecked()) << i;
        QTableWidget* drives = Table(page, 0);
        ASSERT_NE(drives, nullptr);
        ASSERT_EQ(drives->rowCount(), 3);
        // Seven partition tiles in rows of three fill 3 + 3 + 1, so the third row holds a single
        // cell widget.
        for (int row = 0; row < 3; ++row) EXPECT_EQ(drives->rowHeight(row), 80);
        EXPECT_NE(drives->cellWidget(2, 0), nullptr);
        EXPECT_EQ(drives->cellWidget(2, 1), nullptr) << "rows of 3, 3 and 1 tiles";
        EXPECT_EQ(page.findChild<QLabel*>("driveAreaLabel")->text(), QString::fromUtf8("硬盘分区（7）"));
        // At least a start and an end: the first emission's first argument is true and the last
        // emission's second argument is false.
        ASSERT_GE(refresh.size(), 2);
        EXPECT_EQ(refresh.first().at(0).toBool(), true);
        EXPECT_EQ(refresh.last().at(1).toBool(), false);
        page.Uninitialize(true);
    }
}

// A tile shows the free space its file system tells over the volume's own
// size (not its image's); a volume that tells none shows its size alone and
// no bar, rather than "0 B" free and a full bar.
TEST_F(ModePagesTest, TilesShowTheFreeSpaceTheFileSystemTells)
{
    constexpr uint64_t kVolumeBytes = 40 * 1024 * 1024;
    const std::string counted = s_folder->File("free-counted.img"), untold = s_folder->File("free-untold.img");
    const std::string file = s_folder->File("three-mib.bin");
    // A 3 MiB file of 0x5A bytes gives both volumes the same used space.
    ASSERT_TRUE(WriteFileBytes(file, 0, std::vector<uint8_t>(3 * 1024 * 1024, 0x5A)));
    for (const std::string& volume : {counted, untold}) {
        ASSERT_TRUE(MakeFat32Image(volume, kVolumeBytes, 512, 1));
        ASSERT_TRUE(RunMtool("mcopy", volume, {"-o", file, "::/three-mib.bin"}));
    }
    // The free space as an outside checker counts it on the intact volume; the counted tile must
    // show exactly this.
    const uint64_t freeBytes = CheckerFreeBytes("fat32", counted);
    ASSERT_GT(freeBytes, 0u);
    // No FSInfo and a FAT whose first entries are no FAT's: nothing tells the free space.
    const std::vector<uint8_t> reserved = ReadFileBytes(untold, 14, 2);
    ASSERT_TRUE(WriteFileBytes(untold, 512, std::vector<uint8_t>(4, 0)));
    ASSERT_TRUE(WriteFileBytes(untold, (reserved[0] | reserved[1] << 8) * 512ull, std::vector<uint8_t>(8, 0)));
    for (const std::string& volume : {counted, untold}) {
        // Growing each file to 256 MiB leaves the 40 MiB volume at its start, so a tile showing
        // the image's size instead of the volume's would not match.
        ASSERT_EQ(::truncate(volume.c_str(), 256 * 1024 * 1024), 0) << "a sparse image around the volume";
    }
    Offer({counted, untold}, false);
    CFormatModeWidget page(nullptr);
    ASSERT_TRUE(Load(page));
    ASSERT_EQ(page.GetTiles().size(), 2u);

    // Sizes go through convert_file_size, so the expected texts can be compared with the tile
    // texts character for character.
    const auto sizeText = [](uint64_t bytes) {
        return QString::fromStdString(VelmoraBased::convert_file_size(static_cast<long long>(bytes)));
    };
    struct tagTileRow {
        const char* why;
        QString text;
        bool bar;
        int used;
    };
    // The counted row expects the free space, then the total, with the bar at UsedPercent of the
    // two; the untold row expects the total alone and a hidden bar.
    const tagTileRow kRows[] = {
        {"free space counted", sizeText(freeBytes) + QString::fromUtf8("可用，共") + sizeText(kVolumeBytes), true,
         CBaseModeWidget::UsedPercent(kVolumeBytes, freeBytes)},
        {"free space untold", QString::fromUtf8("共") + sizeText(kVolumeBytes), false, 0},
    };
    // The tiles follow the volumes' serial numbers, which mkfs draws afresh:
    // each row finds its tile by its text.
    for (const tagTileRow& row : kRows) {
        SCOPED_TRACE(row.why);
        QStringList shown;
        QWidget* tile = nullptr;
        for (QWidget* candidate : page.GetTiles()) {
            QStringList texts;
            for (QLabel* label : candidate->findChildren<QLabel*>())
                texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            shown << texts.join(" | ");
            // Every tile's texts are kept for the failure message; the tile checked is the one
            // whose labels include the row's text exactly.
            if (texts.contains(row.text)) tile = candidate;
        }
        ASSERT_NE(tile, nullptr) << shown.join(" || ").toStdString();
        auto* bar = tile->findChild<QProgressBar*>("partionProgress");
        ASSERT_NE(bar, nullptr);
        // isVisibleTo(tile) judges visibility relative to the tile, so the check works even though
        // the page is never shown.
        EXPECT_EQ(bar->isVisibleTo(tile), row.bar);
        if (row.bar) {
            EXPECT_EQ(bar->value(), row.used);
        }
    }
    page.Uninitialize(true);
}

// Two partitions, on two disks, whose volumes carry one label: each tile
// says which drive it is, so the two never look alike.
TEST_F(ModePagesTest, TilesOfPartitionsWithOneLabelDiffer)
{
    std::vector<std::string> disks;
    for (const char* name : {"twin-a", "twin-b"}) {
        const std::string volume = s_folder->File(std::string(name) + "-fat32.img");
        disks.push_back(s_folder->File(std::string(name) + ".img"));
        // Both volumes are made alike with the label TWIN, and each is wrapped in a disk of its
        // own with one type-c partition.
        ASSERT_TRUE(MakeFileSystemImage(volume, "fat32", 40ull * 1024 * 1024, "TWIN") &&
                    MakeDiskAroundVolume(disks.back(), volume, "c"));
    }
    Offer(disks, false);
    CQuickModeWidget page(nullptr, 0);
    ASSERT_TRUE(Load(page));
    const QStringList shown = TileTexts(page, "TWIN");
    ASSERT_EQ(shown.size(), 2) << shown.join(" || ").toStdString();
    // Only a difference is required, not what tells the two tiles apart.
    EXPECT_NE(shown[0], shown[1]);
    page.resize(960, 480);
    GrabScreenshot(&page, "quick-page-tiles-of-one-label");
    page.Uninitialize(true);
}

// Two volumes of one disk with one label: the tiles share the label and the
// disk's node, and each says which partition it is.
TEST_F(ModePagesTest, TilesOfTwoVolumesOfOneDiskWithOneLabelNameTheirPartitions)
{
    constexpr uint64_t kVolumeBytes = 40ull * 1024 * 1024;
    const std::string volume = s_folder->File("twinvol-fat32.img");
    const std::string disk = s_folder->File("twinvol.img");
    // One volume image is spliced at sectors 2048 and 86016, so both partitions hold
    // byte-identical volumes. The second ends at 86016 + 81920 = 167,936 sectors, about 82 MiB,
    // inside the 96 MiB disk.
    ASSERT_TRUE(MakeFileSystemImage(volume, "fat32", kVolumeBytes, "TWINVOL") && MakeSparseFile(disk, 96ull << 20) &&
                PartitionImage(disk, "label: dos\nstart=2048, size=81920, type=c\nstart=86016, size=81920, type=c\n") &&
                SpliceFile(volume, disk, 2048ull * 512) && SpliceFile(volume, disk, 86016ull * 512));
    Offer({disk}, false);
    CQuickModeWidget page(nullptr, 0);
    ASSERT_TRUE(Load(page));
    const QStringList shown = TileTexts(page, "TWINVOL");
    ASSERT_EQ(shown.size(), 2) << shown.join(" || ").toStdString();
    EXPECT_NE(shown[0], shown[1]);
    // Label and disk node are the same for both tiles, so each must name its partition.
    for (const QString& text : shown) EXPECT_TRUE(text.contains(QString::fromUtf8("分区"))) << text.toStdString();
    page.resize(960, 480);
    GrabScreenshot(&page, "quick-page-tiles-of-one-disk-one-label");
    page.Uninitialize(true);
}

TEST_F(ModePagesTest, PartitionAndDiskNames)
{
    Offer({s_disks.fixedDisk, s_disks.stick}, true);
    CQuickModeWidget page(nullptr, 0);
    ASSERT_TRUE(Load(page));
    // The disks are opened side by side: the stick's one partition comes first or last.
    int stickRow = -1;
    // There are eight rows, seven fixed partitions and the stick's one; the last removable row
    // found wins, which with one stick is its only row.
    for (int row = 0; row < page.GetListModel()->GetItemCount(); ++row)
        if (NORV::IsDeviceRemovable(static_cast<IListCtrl*>(page.GetListModel()), static_cast<unsigned>(row)) != 0)
            stickRow = row;
    ASSERT_TRUE(stickRow == 0 || stickRow == 7) << stickRow;
    // The first fixed partition is row 1 when the stick comes first and row 0 when it comes last;
    // rows 1, 2 and 4 used below are fixed partitions in either order.
    const int fixedRow = stickRow == 0 ? 1 : 0;
    EXPECT_EQ(page.ProcPartionName("(E:)Data", stickRow), QString::fromUtf8("外接磁盘-1(E:)Data"));
    // A second call for the same removable row gives the next number, so the count is kept across
    // calls, not per row.
    EXPECT_EQ(page.ProcPartionName("(E:)Data", stickRow), QString::fromUtf8("外接磁盘-2(E:)Data"));
    page.Initialize();
    EXPECT_EQ(page.ProcPartionName("(E:)Data", stickRow), QString::fromUtf8("外接磁盘-1(E:)Data"))
        << "a new refresh numbers from 1 again";
    struct tagCase {
        const char* why;
        const char* name;
        int row;
        const char* shown;
    };
    // An empty or blank name on a fixed row falls back to a generated name, and leading blanks are
    // trimmed; a removable row without a name yields an empty string.
    const tagCase kCases[] = {
        {"fixed drive letter", "(C:)", fixedRow, "本地磁盘 (C:)"},
        {"fixed without a name", "", 4, "Std Vol 5"},
        {"removable without a name", "", stickRow, ""},
        {"three leading blanks", "   Photos", 1, "Photos"},
        {"blanks only", "   ", 2, "Std Vol 3"},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(page.ProcPartionName(c.name, c.row), QString::fromUtf8(c.shown));
    }
    // An empty and a null disk name give the same untitled text.
    EXPECT_EQ(CBaseModeWidget::ProcDiskName(""), QString::fromUtf8("（无标题磁盘）"));
    EXPECT_EQ(CBaseModeWidget::ProcDiskName(nullptr), QString::fromUtf8("（无标题磁盘）"));
    page.Uninitialize(true);
}

TEST_F(ModePagesTest, ClicksOnTiles)
{
    Offer({s_disks.fixedDisk}, false);
    CQuickModeWidget page(nullptr, 0);
    page.resize(960, 480);
    QSignalSpy dbClick(&page, &CBaseModeWidget::signalDbClickSelectItem);
    CSelectItemWidget* desktop = page.GetTiles()[0];
    // A double click before the first listing emits nothing.
    QTest::mouseDClick(desktop, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(dbClick.size(), 0) << "nothing is listed yet";
    ASSERT_TRUE(Load(page));
    // Tile 3 is the first partition, right after the three common areas.
    CSelectItemWidget* first = page.GetTiles()[3];
    QSignalSpy chosen(first, &CSelectItemWidget::signalSelectItemStateChanage);
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(page.GetSelectedIndex(), 3);
    chosen.clear();
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(chosen.size(), 0) << "a press on the checked tile changes nothing";
    // A double click on the already checked tile emits one state change, with true as its second
    // argument, and one double-click signal.
    QTest::mouseDClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_TRUE(chosen.first().at(1).toBool());
    EXPECT_EQ(dbClick.size(), 1);
    CSelectItemWidget* second = page.GetTiles()[4];
    // Pressing another tile moves the selection and unchecks the first one.
    QTest::mousePress(second, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(page.GetSelectedIndex(), 4);
    EXPECT_FALSE(first->IsChecked());
    page.Uninitialize(true);
}

TEST_F(ModePagesTest, FolderChooserCancelledAndSameFolderAgain)
{
    // No disks are offered and nothing is loaded; the chooser needs only the custom tile at index
    // 2.
    CQuickModeWidget page(nullptr, 0);
    auto* custom = qobject_cast<CCustomSelectItemWidget*>(page.GetTiles()[2]);
    ASSERT_NE(custom, nullptr);
    QSignalSpy changed(custom, &CCustomSelectItemWidget::signalCustomAreaChange);
    const QString folder = QString::fromStdString(s_folder->Path());
    // The next modal dialog is rejected, which stands for a cancelled chooser.
    OnModalDialog([](QDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(custom->SelectCustomPath()) << "cancelled";
    EXPECT_TRUE(custom->GetChosenPath().isEmpty());
    ChooseFolderInNextChooser(folder);
    EXPECT_TRUE(custom->SelectCustomPath());
    EXPECT_EQ(custom->GetChosenPath(), folder);
    EXPECT_EQ(changed.size(), 1);
    custom->SetChecked(true);
    ChooseFolderInNextChooser(folder);
    // A checked tile given the folder it already has reports no change and emits nothing, so the
    // count stays 1.
    EXPECT_FALSE(custom->SelectCustomPath()) << "the same folder on a checked tile";
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(ModePagesTest, CommonAreasBindToThePartitionHoldingTheirFolder)
{
    Offer({s_disks.fixedDisk}, false);
    // HOME points into the folder that DescribeDeclared places on row 1 until this object is
    // destroyed at the end of the case.
    const CHomeOnSecondPartition home(*s_folder, s_disks.fixedDisk);
    CQuickModeWidget page(nullptr, 0);
    QSignalSpy next(&page, &CBaseModeWidget::signalNextEnable);
    ASSERT_TRUE(Load(page));
    // The desktop takes row 1 because its folder lies on the partition starting at sector 86016,
    // the second of the seven listed.
    EXPECT_EQ(page.GetTiles()[0]->GetItemIndex(), 1) << "the desktop lies on the second partition";
    auto* custom = qobject_cast<CCustomSelectItemWidget*>(page.GetTiles()[2]);
    custom->SetChosenPath(QString::fromStdString(home.Path() + "/photos"));
    page.slotCustomAreaChange(custom);
    EXPECT_EQ(custom->GetItemIndex(), 1) << "a folder on a listed partition";
    // /proc lies outside the bound folder, so the describer places it on no block device and the
    // area resolves to -1.
    custom->SetChosenPath("/proc");
    page.slotCustomAreaChange(custom);
    EXPECT_EQ(custom->GetItemIndex(), -1) << "a folder on no listed volume";

    QSignalSpy dbClick(&page, &CBaseModeWidget::signalDbClickSelectItem);
    custom->SetChecked(true);
    // Checking the unresolved folder with true emits no double click and leaves Next disabled.
    page.slotDriveStateChange(custom, true);
    EXPECT_EQ(dbClick.size(), 0) << "an unresolved area starts nothing";
    ASSERT_FALSE(next.isEmpty());
    EXPECT_FALSE(next.last().at(0).toBool());
    // Checking the recycle bin enables Next even though its volume is only asked for later,
    // through the dialog.
    page.GetTiles()[1]->SetChecked(true);
    page.slotDriveStateChange(page.GetTiles()[1], false);
    EXPECT_TRUE(next.last().at(0).toBool()) << "the recycle bin asks for its volume";

    // The dialog offers the resolved desktop and the partitions.
    OnModalDialog([](QDialog* dialog) {
        // Eight buttons: the desktop, now resolved, and the seven partitions. The desktop is
        // preselected, and the common button accepts it.
        const QList<QRadioButton*> buttons = dialog->findChildren<QRadioButton*>();
        EXPECT_EQ(buttons.size(), 8);
        EXPECT_TRUE(buttons.first()->isChecked());
        EXPECT_EQ(buttons.first()->text(), QString::fromUtf8("桌面"));
        dialog->findChild<QPushButton*>("commonBtn")->click();
    });
    // Accepting makes InitRecycleScanDrive return false with recycle volume 0, and FillDriveChoice
    // then turns the desktop's answer into row 1.
    EXPECT_FALSE(page.InitRecycleScanDrive());
    EXPECT_EQ(page.GetRecycleVolume(), 0);
    DriveChoice choice;
    // -5 matches no row, so any value read afterwards was written by FillDriveChoice.
    choice.row = -5;
    page.FillDriveChoice(choice);
    EXPECT_EQ(choice.row, 1) << "the desktop's answer binds to its partition";
    EXPECT_EQ(choice.name, QString::fromUtf8("回收站"));

    page.GetTiles()[1]->SetChecked(true);
    page.slotDriveStateChange(page.GetTiles()[1], false);
    // slotCloseBtnClicked(false) stands for the close button instead of accepting.
    OnModalDialog([](QDialog* dialog) { static_cast<CRecycleDriveSelectDialog*>(dialog)->slotCloseBtnClicked(false); });
    EXPECT_TRUE(page.InitRecycleScanDrive()) << "closed: the user stays";
    page.Uninitialize(true);
}

// The desktop or a chosen folder on no listed drive keeps the start
// disabled, and the page says why; an area on a listed drive says nothing.
TEST_F(ModePagesTest, AnAreaOnNoListedDriveSaysWhyItCannotStart)
{
    Offer({s_disks.fixedDisk}, false);
    CQuickModeWidget page(nullptr, 0);
    page.resize(1000, 600);
    // The page is shown so that the note's isVisible reflects the note's own state; inside a
    // hidden window it would always be false.
    page.show();
    QSignalSpy next(&page, &CBaseModeWidget::signalNextEnable);
    ASSERT_TRUE(Load(page));
    auto* note = page.findChild<QLabel*>("areaUnlistedLabel");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible()) << "nothing chosen yet";
    auto* custom = qobject_cast<CCustomSelectItemWidget*>(page.GetTiles()[2]);
    ASSERT_NE(custom, nullptr);
    struct tagAreaRow {
        const char* why;
        int tile;
        const char* folder;  // nullptr: as the page made it
        bool start;
    };
    // The rows run in order on one page, and after each, Next and the note must agree: the note
    // shows exactly when Next stays off. The desktop starts unresolved because SetUp declared no
    // folder.
    const tagAreaRow kRows[] = {
        {"the desktop on no listed drive", 0, nullptr, false},
        {"a partition", 3, nullptr, true},
        {"a folder on no listed drive", 2, "/proc", false},
    };
    for (const tagAreaRow& row : kRows) {
        SCOPED_TRACE(row.why);
        // The folder is set and reported before the tile is checked, so the tile already carries
        // its resolved row (-1 for /proc).
        if (row.folder) {
            custom->SetChosenPath(QString::fromUtf8(row.folder));
            page.slotCustomAreaChange(custom);
        }
        page.GetTiles()[row.tile]->SetChecked(true);
        page.slotDriveStateChange(page.GetTiles()[row.tile], false);
        ASSERT_FALSE(next.isEmpty());
        EXPECT_EQ(next.last().at(0).toBool(), row.start);
        EXPECT_EQ(note->isVisible(), !row.start);
    }
    // Checked after the last row, whose note is showing.
    EXPECT_TRUE(QTextDocumentFragment::fromHtml(note->text()).toPlainText().contains(QString::fromUtf8("无法扫描")));
    page.Uninitialize(true);
}

TEST_F(ModePagesTest, RecycleDialogResultsAndVolumeNames)
{
    // A drive letter becomes "<letter> 盘" whether or not text comes before it; a name with no
    // letter is kept as it is.
    EXPECT_EQ(CRecycleDriveSelectDialog::ButtonText("(D:)"), QString::fromUtf8("D 盘"));
    EXPECT_EQ(CRecycleDriveSelectDialog::ButtonText(QString::fromUtf8("本地磁盘 (E:)")), QString::fromUtf8("E 盘"));
    EXPECT_EQ(CRecycleDriveSelectDialog::ButtonText("(FAT32)Vol2"), QString("(FAT32)Vol2"));
    Offer({s_disks.fixedDisk}, false);
    CQuickModeWidget page(nullptr, 0);
    ASSERT_TRUE(Load(page));
    for (int position : {3, 5}) {
        // Parented to the page so that the handler reaches the page's tiles through
        // shown->parent().
        auto* dialog = new CRecycleDriveSelectDialog(&page);
        dialog->Initialize(page.GetTiles());
        OnModalDialog([position](QDialog* shown) {
            // Checks the button whose text is the tile's name, then accepts; exec returns 10 plus
            // the tile's position, here 13 and 15.
            for (QRadioButton* button : shown->findChildren<QRadioButton*>())
                if (button->text() == static_cast<CQuickModeWidget*>(shown->parent())->GetTiles()[position]->GetName())
                    button->setChecked(true);
            shown->findChild<QPushButton*>("commonBtn")->click();
        });
        EXPECT_EQ(dialog->exec(), 10 + position);
    }
    auto* dialog = new CRecycleDriveSelectDialog(&page);
    dialog->Initialize(page.GetTiles());
    // Seven buttons here against eight in the case where HOME lay on a partition, because this
    // case declares no folder.
    EXPECT_EQ(dialog->findChildren<QRadioButton*>().size(), 7) << "an unresolved desktop is not offered";
    OnModalDialog([](QDialog* shown) { static_cast<CRecycleDriveSelectDialog*>(shown)->slotCloseBtnClicked(false); });
    // Closing the dialog gives 2.
    EXPECT_EQ(dialog->exec(), 2);
    page.Uninitialize(true);
}

TEST_F(ModePagesTest, FileSystemDialogResults)
{
    struct tagCase {
        const char* button;
        int result;
    };
    // Accepting with no button pressed gives 7, the same as NTFS; FAT32, exFAT and the unsure
    // answer give 11, 253 and 0.
    const tagCase kCases[] = {{nullptr, 7}, {"FAT32", 11}, {"exFAT", 253}, {"不太清楚", 0}, {"NTFS", 7}};
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.result);
        auto* dialog = new CFileSystemDialog(nullptr);
        OnModalDialog([&c](QDialog* shown) {
            for (QRadioButton* button : shown->findChildren<QRadioButton*>())
                if (c.button && button->text() == QString::fromUtf8(c.button)) button->setChecked(true);
            shown->findChild<QPushButton*>("commonBtn")->click();
        });
        EXPECT_EQ(dialog->exec(), c.result);
    }
    auto* dialog = new CFileSystemDialog(nullptr);
    OnModalDialog([](QDialog* shown) { static_cast<CFileSystemDialog*>(shown)->slotCloseBtnClicked(false); });
    // Closing gives -1, which differs from every accepted answer.
    EXPECT_EQ(dialog->exec(), -1);
}

TEST_F(ModePagesTest, UninitializeKeepsOrDropsTheDrives)
{
    Offer({s_disks.fixedDisk}, false);
    CQuickModeWidget page(nullptr, 0);
    ASSERT_TRUE(Load(page));
    // The spy starts after loading, so it counts only what the later calls emit.
    QSignalSpy refresh(&page, &CBaseModeWidget::signalRefreshStateChange);
    page.Uninitialize(false);
    // Uninitialize(false) keeps all ten tiles (three areas and seven partitions) and the loaded
    // state, so the next Initialize has nothing to refresh.
    EXPECT_EQ(page.GetTiles().size(), 10u);
    EXPECT_TRUE(page.IsLoaded());
    page.Initialize();
    EXPECT_EQ(refresh.size(), 0) << "a loaded page does not refresh";
    // The first three tiles are the common areas; Uninitialize(true) must keep these same objects
    // in place and drop the rest.
    const std::vector<CSelectItemWidget*> areas(page.GetTiles().begin(), page.GetTiles().begin() + 3);
    page.Uninitialize(true);
    EXPECT_EQ(page.GetTiles(), areas) << "the common areas keep their places";
    EXPECT_FALSE(page.IsLoaded());
    EXPECT_EQ(Table(page, 0)->rowCount(), 0);
}

TEST_F(ModePagesTest, LeavingDuringTheFirstListingDropsWhatWasListed)
{
    Offer({s_disks.fixedDisk}, false);
    CQuickModeWidget page(nullptr, 0);
    page.Initialize();
    // Rows arrive before the page fills itself: a refresh lasts a second at least.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetListModel()->GetItemCount() == 7; }, 20000));
    ASSERT_FALSE(page.IsLoaded());
    page.Uninitialize(false);
    ASSERT_TRUE(Load(page));
    // Seven, not fourteen: rows from the abandoned listing are not kept beside the new ones.
    EXPECT_EQ(page.GetListModel()->GetItemCount(), 7) << "each partition listed once";
    EXPECT_EQ(page.GetTiles().size(), 10u);
    page.Uninitialize(true);
}

// A page out of view lists nothing, so that its refresh hides no drive from a
// start made elsewhere: hidden, it stops its listing; shown, it lists again.
TEST_F(ModePagesTest, APageOutOfViewStopsItsListingAndListsAgainWhenShown)
{
    Offer({s_disks.fixedDisk}, false);
    CQuickModeWidget page(nullptr, 0);
    page.show();
    {
        // While the gate lives, each listing blocks before it reads a disk; leaving the block
        // destroys the gate, which opens it and lets the blocked listing go on.
        CListingGate gate;
        page.Initialize();
        ASSERT_TRUE(QTest::qWaitFor([] { return CListingGate::Waiting(); }, 10000)) << "no listing got under way";
        // The page is hidden while its listing is held at the gate.
        page.hide();
        EXPECT_FALSE(page.IsListing()) << "a hidden page still lists";
    }
    // After the gate opens, 1.5 s gives the released listing time to end; the hidden page must
    // still not have loaded.
    QTest::qWait(1500);
    EXPECT_FALSE(page.IsLoaded());
    // Showing the page starts a new listing, which must load without duplicating rows.
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000));
    EXPECT_EQ(page.GetListModel()->GetItemCount(), 7) << "each partition listed once";
    EXPECT_EQ(page.GetTiles().size(), 10u);
    page.Uninitialize(true);
}

// Each listing of one run offers the drives in one order, disks by what they
// are and partitions by their start, and the drive the user chose stays
// chosen on every later page while it is listed.
TEST_F(ModePagesTest, TilesKeepOneOrderAndTheUsersChoiceStaysChosen)
{
    std::vector<std::string> offered = {s_disks.fixedDisk, s_disks.bareVolume, s_disks.stick};
    // A tile is named by its text and the node of its row's drive, so equal names on different
    // drives stay apart.
    auto tilesOf = [](CBaseModeWidget& page) {
        QStringList tiles;
        for (CSelectItemWidget* tile : page.GetTiles())
            tiles << tile->GetName() + " " + EngineLink::DriveNodeOfRow(page.GetListModel(), tile->GetItemIndex());
        return tiles;
    };
    QStringList firstTiles;
    QString chosen;
    for (int visit = 0; visit < 4; ++visit) {
        SCOPED_TRACE(visit);
        // Each visit meets the disks in another order, as they come when plugged in.
        Offer(offered, false);
        // Rotating three images by one per visit gives orders led by the fixed disk, the bare
        // volume, the stick, then the fixed disk again.
        std::rotate(offered.begin(), offered.begin() + 1, offered.end());
        CDeepModeWidget page(nullptr);
        page.resize(960, 480);
        ASSERT_TRUE(Load(page));
        const QStringList tiles = tilesOf(page);
        ASSERT_GE(tiles.size(), 4);
        // The first visit fixes the expected order and presses the last tile. The choice is
        // forgotten only in TearDown, so later visits in the same case must find it still chosen.
        if (visit == 0) {
            firstTiles = tiles;
            EXPECT_EQ(page.GetSelectedIndex(), -1) << "a user who chose nothing finds no tile chosen";
            QTest::mousePress(page.GetTiles().back(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
            chosen = tiles.back();
        } else {
            EXPECT_EQ(tiles.join("\n").toStdString(), firstTiles.join("\n").toStdString());
            ASSERT_GE(page.GetSelectedIndex(), 0);
            EXPECT_EQ(tiles.value(page.GetSelectedIndex()).toStdString(), chosen.toStdString());
        }
        page.Uninitialize(true);
    }
}

TEST_F(ModePagesTest, RescanFindsTheRememberedPartition)
{
    Offer({s_disks.fixedDisk}, false);
    CQuickModeWidget quick(nullptr, 0);
    CFormatModeWidget format(nullptr);
    CDeepModeWidget deep(nullptr);
    for (CBaseModeWidget* page : std::vector<CBaseModeWidget*>{&quick, &format, &deep}) ASSERT_TRUE(Load(*page));
    tagSCAN_DISK_INFORMATION scanned{};
    // Row 2 of the listing is the partition at sector 96256; its identifier must be non-empty for
    // a match to mean anything.
    ASSERT_EQ(quick.GetScanDiskInfo(scanned, 2), 0);
    ASSERT_NE(scanned.identifier[0], '\0');
    struct tagCase {
        const char* why;
        void (*change)(tagSCAN_DISK_INFORMATION&);
        bool bySerial;
        int quickRow, formatRow, deepRow;
    };
    // Expected rows per page, where -1 means no match. -2 means the deep page, which lists the
    // disk itself first, must find a row with the same identifier. The quick page needs both file
    // system and size to match, and the format page still matches a changed file system. Only the
    // deep page matches a changed size, and only when matching by serial. An empty identifier with
    // size 1 matches nowhere.
    const tagCase kCases[] = {
        {"the same partition", [](tagSCAN_DISK_INFORMATION&) {}, false, 2, 2, -2},
        {"another file system", [](tagSCAN_DISK_INFORMATION& d) { d.fileSystemType = 7; }, false, -1, 2, -1},
        {"another size, by serial", [](tagSCAN_DISK_INFORMATION& d) { d.diskSize += 512; }, true, -1, -1, -2},
        {"another size", [](tagSCAN_DISK_INFORMATION& d) { d.diskSize += 512; }, false, -1, -1, -1},
        {"an empty serial by serial",
         [](tagSCAN_DISK_INFORMATION& d) {
             d.identifier[0] = '\0';
             d.diskSize = 1;
         },
         true, -1, -1, -1},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        tagSCAN_DISK_INFORMATION drive = scanned;
        c.change(drive);
        const int expected[] = {c.quickRow, c.formatRow, c.deepRow};
        CBaseModeWidget* pages[] = {&quick, &format, &deep};
        for (int p = 0; p < 3; ++p) {
            // Passes the altered drive, file system 42 and whether to match by serial; the pages
            // after the quick one must hand 42 back in the choice.
            pages[p]->SetResetDriveInfo(drive, 42, true, c.bySerial);
            DriveChoice choice;
            choice.row = -5;
            pages[p]->FillDriveChoice(choice);
            if (expected[p] == -2) {
                // The deep page lists the whole disk first: the row is its own.
                tagSCAN_DISK_INFORMATION found{};
                ASSERT_GE(choice.row, 0) << p;
                ASSERT_EQ(pages[p]->GetScanDiskInfo(found, choice.row), 0);
                EXPECT_STREQ(found.identifier, scanned.identifier);
            } else {
                EXPECT_EQ(choice.row, expected[p]) << p;
            }
            if (p > 0) {
                EXPECT_EQ(choice.fileSystem, 42) << p;
            }
        }
    }
    for (CBaseModeWidget* page : std::vector<CBaseModeWidget*>{&quick, &format, &deep}) page->Uninitialize(true);
}

// A byte-for-byte clone of the scanned disk lists the same partitions with
// the same type, serial, size and identifier: the rescan finds the one on
// the disk it scanned, whichever disk is listed first.
TEST_F(ModePagesTest, RescanFindsTheRememberedPartitionOnItsOwnDiskBesideAClone)
{
    const std::string clone = s_folder->File("clone.img");
    // cp --sparse=always keeps the copy sparse like the original, and the clone carries the same
    // partitions byte for byte.
    ASSERT_TRUE(RunTool({"cp", "--sparse=always", s_disks.fixedDisk, clone}));
    Offer({s_disks.fixedDisk, clone}, false);
    CQuickModeWidget quick(nullptr, 0);
    CFormatModeWidget format(nullptr);
    CDeepModeWidget deep(nullptr);
    for (CBaseModeWidget* page : std::vector<CBaseModeWidget*>{&quick, &format, &deep}) {
        ASSERT_TRUE(Load(*page));
        // The clone's first partition with an identifier, and the disk before it.
        int firstDisk = -1;
        int cloneRow = -1;
        tagSCAN_DISK_INFORMATION scanned{};
        // Walks rows in tile order. The first row with an identifier fixes the first disk's device
        // index, and the first later row on another device becomes the target, a partition of the
        // second-listed disk.
        for (int i = 0; i < static_cast<int>(page->GetTiles().size()) && cloneRow < 0; ++i) {
            tagSCAN_DISK_INFORMATION info{};
            if (page->GetScanDiskInfo(info, i) != 0 || info.identifier[0] == '\0') continue;
            if (firstDisk < 0) firstDisk = info.deviceIndex;
            if (info.deviceIndex == firstDisk) continue;
            cloneRow = i;
            scanned = info;
        }
        ASSERT_GE(cloneRow, 0) << "the clone's partitions are listed";
        page->SetResetDriveInfo(scanned, 42, true, false);
        DriveChoice choice;
        choice.row = -5;
        page->FillDriveChoice(choice);
        // The match must land on that disk even though the other disk holds an identical partition
        // earlier in the list.
        EXPECT_EQ(choice.row, cloneRow);
        page->Uninitialize(true);
    }
}

TEST_F(ModePagesTest, RemovablePageShowsTheStickOrItsEmptyPanel)
{
    Offer({s_disks.fixedDisk}, false);
    CExternalHardModeWidget page(nullptr);
    QSignalSpy refresh(&page, &CBaseModeWidget::signalRefreshStateChange);
    QSignalSpy next(&page, &CBaseModeWidget::signalNextEnable);
    ASSERT_TRUE(Load(page));
    // With only the fixed disk there is no removable drive, so the table is hidden and the empty
    // panel shows.
    EXPECT_TRUE(page.findChild<QTableWidget*>("externalDriveWidgetTable")->isHidden());
    const QList<QLabel*> tips = page.findChildren<QLabel*>("emptySdCardTips");
    // There are two labels with that name; the parent of the first is the panel checked here and
    // again after the stick is chosen.
    ASSERT_EQ(tips.size(), 2);
    EXPECT_FALSE(tips.first()->parentWidget()->isHidden()) << "the empty panel";
    EXPECT_EQ(page.findChild<QLabel*>("driveAreaLabel")->text(), QString::fromUtf8("硬盘分区（0）"));
    ASSERT_FALSE(refresh.isEmpty());
    // The last refresh emission carries false and then true, and Next was last reported disabled.
    EXPECT_FALSE(refresh.last().at(0).toBool());
    EXPECT_TRUE(refresh.last().at(1).toBool()) << "Next stays disabled";
    EXPECT_FALSE(next.last().at(0).toBool());

    Offer({s_disks.fixedDisk, s_disks.stick}, true);
    // A manual refresh after the new offer brings in the stick without building a new page.
    page.slotRefreshDrives(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000));
    auto* table = page.findChild<QTableWidget*>("externalDriveWidgetTable");
    EXPECT_FALSE(table->isHidden());
    ASSERT_EQ(table->rowCount(), 1);
    // Eight tiles: the seven fixed partitions exist but stay hidden, and the stick's is the only
    // cell in the table.
    EXPECT_EQ(page.GetTiles().size(), 8u) << "fixed partitions are kept unseen";
    // The disks are opened side by side: the stick's tile comes first or last.
    EXPECT_EQ(page.GetSelectedIndex(), -1) << "no drive is chosen for the user";
    EXPECT_FALSE(next.last().at(0).toBool()) << "Next waits for a choice";
    const auto& tiles = page.GetTiles();
    // The stick's tile is the table's only cell; its position in the tile list depends on which
    // disk was opened first.
    const auto stickTile = std::find(tiles.begin(), tiles.end(), table->cellWidget(0, 0));
    ASSERT_NE(stickTile, tiles.end());
    const int stick = static_cast<int>(stickTile - tiles.begin());
    ASSERT_TRUE(stick == 0 || stick == 7) << stick;
    // Pressing the stick checks it, hides the empty panel and enables Next.
    QTest::mousePress(tiles[stick], Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(page.GetSelectedIndex(), stick);
    EXPECT_TRUE(tiles[stick]->IsChecked());
    EXPECT_TRUE(tips.first()->parentWidget()->isHidden());
    EXPECT_TRUE(next.last().at(0).toBool());
    page.Uninitialize(true);
}

TEST_F(ModePagesTest, DeepPageListsDisksAndPartitionsApart)
{
    Offer({s_disks.fixedDisk, s_disks.bareVolume}, false);
    CDeepModeWidget page(nullptr);
    ASSERT_TRUE(Load(page));
    int disks = 0;
    int partitions = 0;
    QTableWidget* diskTable = nullptr;
    QTableWidget* partitionTable = nullptr;
    for (QTableWidget* table : page.findChildren<QTableWidget*>())
        (table->height() == 100 ? diskTable : partitionTable) = table;
    ASSERT_TRUE(diskTable && partitionTable);
    for (QTableWidget* table : {diskTable, partitionTable}) {
        int& count = table == diskTable ? disks : partitions;
        // Counts occupied cells over three columns per row, so a partly filled last row is counted
        // correctly.
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < 3; ++c) count += table->cellWidget(r, c) ? 1 : 0;
    }
    EXPECT_EQ(disks, 2) << "the fixed disk and the volume without a table";
    EXPECT_GE(partitions, 8) << "seven partitions and the bare volume's own";
    EXPECT_EQ(page.findChild<QLabel*>("diskAreaLabel")->text(), QString::fromUtf8("物理硬盘（%1）").arg(disks));
    EXPECT_EQ(page.findChild<QLabel*>("driveAreaLabel")->text(), QString::fromUtf8("硬盘分区（%1）").arg(partitions));
    EXPECT_EQ(page.GetSelectedIndex(), -1) << "no drive is chosen for the user";
    EXPECT_FALSE(page.GetTiles()[0]->IsChecked());
    EXPECT_FALSE(diskTable->isHidden());
    page.Uninitialize(true);
    // Uninitialize(true) empties both tables.
    EXPECT_EQ(diskTable->rowCount(), 0);
    EXPECT_EQ(partitionTable->rowCount(), 0);
}

TEST_F(ModePagesTest, PagesWithoutPartitionsKeepNextDisabled)
{
    // With no images at all, both pages load empty.
    Offer({}, false);
    CQuickModeWidget quick(nullptr, 0);
    CFormatModeWidget format(nullptr);
    for (CBaseModeWidget* page : std::vector<CBaseModeWidget*>{&quick, &format}) {
        QSignalSpy next(page, &CBaseModeWidget::signalNextEnable);
        QSignalSpy dbClick(page, &CBaseModeWidget::signalDbClickSelectItem);
        ASSERT_TRUE(Load(*page));
        ASSERT_FALSE(next.isEmpty());
        EXPECT_FALSE(next.last().at(0).toBool());
        // Guarded for a page without tiles. Checking the desktop with true, as in the binding
        // case, must emit no double click, because its volume is unlisted.
        if (!page->GetTiles().empty()) {
            page->GetTiles()[0]->SetChecked(true);
            page->slotDriveStateChange(page->GetTiles()[0], true);
            EXPECT_EQ(dbClick.size(), 0) << "the desktop's volume is not listed";
        }
        page->Uninitialize(true);
    }
}

// Two drives of one label: the tooltip names the image file or device each reads.
TEST(DriveTileTest, TheTooltipNamesWhatTheDriveReads)
{
    struct tagCase {
        const char* why;
        const char* node;
        QString tip;
    };
    // The tooltip is the name, a newline and the node; an empty node leaves the name alone.
    const tagCase kCases[] = {
        {"an image", "/images/twin.img", QString::fromUtf8("BENCHNTFS\n/images/twin.img")},
        {"a device", "dev 8:16", QString::fromUtf8("BENCHNTFS\ndev 8:16")},
        {"not known", "", QString::fromUtf8("BENCHNTFS")},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        DriverItemInfo info;
        info.name = "BENCHNTFS";
        info.node = QString::fromUtf8(c.node);
        CDriveSelectItemWidget tile(nullptr, info);
        EXPECT_EQ(tile.toolTip(), c.tip);
    }
}

TEST(DriveTileTest, NamesShowAsTextAndUnknownSizesAsUnused)
{
    DriverItemInfo info;
    // Markup in a name must appear escaped in a label's text and raw in some label's tooltip, so
    // it is shown as text and never rendered.
    info.name = "<b>x</b>";
    info.sizeText = "1 KB";
    CDriveSelectItemWidget tile(nullptr, info);
    bool shownAsText = false;
    for (QLabel* label : tile.findChildren<QLabel*>())
        if (label->text().contains("&lt;b&gt;x&lt;/b&gt;")) shownAsText = true;
    EXPECT_TRUE(shownAsText);
    bool plainTip = false;
    for (QLabel* label : tile.findChildren<QLabel*>()) plainTip |= label->toolTip() == "<b>x</b>";
    EXPECT_TRUE(plainTip);
    struct tagCase {
        const char* why;
        uint64_t total;
        uint64_t free;
        int percent;
    };
    // Used percent is (total − free) / total as a whole percent: 400 with 100 free gives 300 / 400
    // = 75. A zero total and more free than total both give 0. For the last case, (UINT64_MAX −
    // UINT64_MAX / 2) × 100 exceeds 64 bits, so 50 comes out only if that product is never formed
    // in 64-bit arithmetic.
    const tagCase kCases[] = {
        {"unknown size", 0, 0, 0},
        {"a quarter free", 400, 100, 75},
        {"full", 512, 0, 100},
        {"more free than total", 100, 200, 0},
        {"a size whose product overflows 64 bits", UINT64_MAX, UINT64_MAX / 2, 50},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CBaseModeWidget::UsedPercent(c.total, c.free), c.percent);
    }
}

}  // namespace
