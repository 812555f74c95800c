// The wizard's area page over disk images: the two partition tables and
// their labels, the common areas bound to the partition that holds their
// folder with Next inert while they have none, the start-scan text of the
// areas, the link and phone codes and the phone button's widening. Each case
// offers its disks to a scan driver of its own (the engine keeps every disk
// it listed).
#include "CGuideModeWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "CCustomSelectItemWidget.h"
#include "CHyperlinkLabel.h"
#include "CPhoneAnimationButton.h"
#include "DiskImageTools.h"
#include "DriveChoice.h"
#include "FolderChooserProbe.h"
#include "ModalDialog.h"
#include "ModePageDisks.h"
#include "QListModelCommon.h"
#include "ScopedEnv.h"
#include "WorkflowVocabulary.h"

namespace {

// Used both for image sizes and for byte offsets when splicing volumes.
constexpr uint64_t kMiB = 1024 * 1024;

// A fixed disk with two exFAT partitions.
bool MakePairDisk(const std::string& disk, const CTestFolder& folder)
{
    // A 16 MiB sparse image with a dos table of two type-7 partitions, each 8192 sectors (4 MiB at
    // 512-byte sectors), starting at sectors 2048 and 12288. Any failing tool makes the whole call
    // return false.
    if (!MakeSparseFile(disk, 16 * kMiB) ||
        !PartitionImage(disk, "label: dos\nstart=2048, size=8192, type=7\nstart=12288, size=8192, type=7\n"))
        return false;
    // One scratch volume file is rebuilt for each partition and spliced at byte start*512; for
    // example, 12288 * 512 = 6 MiB.
    for (uint64_t start : {2048, 12288}) {
        const std::string volume = folder.File("pair-volume.img");
        if (!MakeFileSystemImage(volume, "exfat", 4 * kMiB, "Pair") || !SpliceFile(volume, disk, start * 512))
            return false;
    }
    return true;
}

class CGuideModeWidgetTest : public CModePageDisksTest {
protected:
    static void SetUpTestSuite()
    {
        CModePageDisksTest::SetUpTestSuite();
        // Non-native dialogs are Qt widgets, so tests can find the dialog's radio buttons and push
        // button by type and name.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        s_pairs = {s_folder->File("pair1.img"), s_folder->File("pair2.img")};
        // Once one disk fails, s_made stays false, and the short-circuit skips making the
        // remaining disks.
        for (const std::string& pair : s_pairs) s_made = s_made && MakePairDisk(pair, *s_folder);
    }
    // Counts filled cells in the first three columns, since the tables lay out partition tiles
    // three to a row.
    static int Tiles(const QTableWidget* table)
    {
        int count = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < 3; ++c) count += table->cellWidget(r, c) ? 1 : 0;
        return count;
    }
    static QLabel* LabelReading(QWidget& page, const QString& start)
    {
        // Returns the first area label whose text begins with the given prefix, or nullptr.
        for (QLabel* label : page.findChildren<QLabel*>("driveAreaLabel"))
            if (label->text().startsWith(start)) return label;
        return nullptr;
    }

    static std::vector<std::string> s_pairs;
};

std::vector<std::string> CGuideModeWidgetTest::s_pairs;

TEST_F(CGuideModeWidgetTest, LocalAndRemovableTables)
{
    // One pair disk plus the stick gives two local partitions and one removable partition. With
    // the three areas, that makes six tiles, and the partition tiles start at index 3.
    Offer({s_pairs[0], s_disks.stick}, true);
    CGuideModeWidget page(nullptr);
    QSignalSpy refresh(&page, &CBaseModeWidget::signalRefreshStateChange);
    ASSERT_TRUE(Load(page));
    ASSERT_EQ(page.GetTiles().size(), 6u) << "three areas and three partitions";
    EXPECT_NE(LabelReading(page, QString::fromUtf8("硬盘分区（2）")), nullptr);
    EXPECT_NE(LabelReading(page, QString::fromUtf8("外接盘分区（1）")), nullptr);
    const QList<QTableWidget*> tables = page.findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), 3);
    QTableWidget* local = tables[0];
    QTableWidget* removable = tables[1];
    // One row of tiles is 96 high. Two rows, in the next test, are 172.
    EXPECT_EQ(local->height(), 96);
    EXPECT_EQ(Tiles(local), 2);
    EXPECT_EQ(Tiles(removable), 1);
    EXPECT_EQ(removable->objectName(), "driveWidgetTable");
    EXPECT_EQ(page.GetSelectedIndex(), -1) << "no drive is chosen for the user";
    EXPECT_EQ(page.GetTiles()[3]->GetItemIndex(), 0) << "the model's first partition";
    for (size_t i = 0; i < page.GetTiles().size(); ++i) EXPECT_FALSE(page.GetTiles()[i]->IsChecked()) << i;
    // The refresh signal is true when listing starts and (false, false) once loading ends.
    ASSERT_GE(refresh.size(), 2);
    EXPECT_TRUE(refresh.first().at(0).toBool());
    EXPECT_FALSE(refresh.last().at(0).toBool());
    EXPECT_FALSE(refresh.last().at(1).toBool());

    // The refresh button lists again from scratch; the areas keep their places.
    const std::vector<CSelectItemWidget*> areas(page.GetTiles().begin(), page.GetTiles().begin() + 3);
    page.findChild<QPushButton*>("refreshExternalDisk")->click();
    EXPECT_FALSE(page.IsLoaded());
    EXPECT_EQ(local->rowCount(), 0);
    EXPECT_EQ(removable->rowCount(), 0);
    EXPECT_TRUE(refresh.last().at(0).toBool());
    // Listing runs asynchronously, so the test waits up to 20 s for the page to report itself
    // loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000));
    EXPECT_EQ(std::vector<CSelectItemWidget*>(page.GetTiles().begin(), page.GetTiles().begin() + 3), areas);
    EXPECT_EQ(page.GetTiles().size(), 6u);
    page.Uninitialize(true);
}

TEST_F(CGuideModeWidgetTest, FourLocalPartitionsTakeTwoRows)
{
    // Two pair disks give four local partitions, which fill two rows at three per row.
    Offer({s_pairs[0], s_pairs[1]}, false);
    CGuideModeWidget page(nullptr);
    ASSERT_TRUE(Load(page));
    EXPECT_NE(LabelReading(page, QString::fromUtf8("硬盘分区（4）")), nullptr);
    EXPECT_NE(LabelReading(page, QString::fromUtf8("外接盘分区（0）")), nullptr);
    QTableWidget* local = page.findChildren<QTableWidget*>()[0];
    EXPECT_EQ(local->height(), 172);
    EXPECT_EQ(local->rowCount(), 2);
    page.Uninitialize(true);
}

TEST_F(CGuideModeWidgetTest, CommonAreasAskForAStartAndBindToTheirPartition)
{
    Offer({s_disks.fixedDisk}, false);
    // The home folder is placed on the fixed disk's second partition, so the desktop area binds to
    // item index 1.
    const CHomeOnSecondPartition home(*s_folder, s_disks.fixedDisk);
    CGuideModeWidget page(nullptr);
    page.resize(960, 580);
    QSignalSpy text(&page, &CBaseModeWidget::signalUpdateNextButtonText);
    QSignalSpy next(&page, &CBaseModeWidget::signalNextEnable);
    QSignalSpy dbClick(&page, &CBaseModeWidget::signalDbClickSelectItem);
    ASSERT_TRUE(Load(page));
    EXPECT_EQ(page.GetTiles()[0]->GetItemIndex(), 1) << "the desktop lies on the second partition";

    // Each area asks the drive page for "start scan", the chosen folder's too.
    auto* custom = qobject_cast<CCustomSelectItemWidget*>(page.GetTiles()[2]);
    ASSERT_NE(custom, nullptr);
    // Queues /proc as the answer for the chooser that pressing the custom tile opens.
    ChooseFolderInNextChooser(QStringLiteral("/proc"));
    for (int area = 0; area < 3; ++area) {
        SCOPED_TRACE(area);
        text.clear();
        QTest::mousePress(page.GetTiles()[area], Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        ASSERT_FALSE(text.isEmpty());
        for (const QList<QVariant>& emitted : text) EXPECT_TRUE(emitted.at(0).toBool());
        EXPECT_EQ(page.GetSelectedIndex(), area);
    }
    EXPECT_EQ(custom->GetChosenPath(), "/proc");
    // Because /proc is on no listed volume, the custom area stays unbound, Next stays inert, and a
    // double click emits nothing.
    EXPECT_EQ(custom->GetItemIndex(), -1) << "a folder on no listed volume";
    EXPECT_FALSE(next.last().at(0).toBool()) << "Next is inert for an area without a partition";
    QTest::mouseDClick(custom, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(dbClick.size(), 0) << "so is a double click";
    custom->SetChosenPath(QString::fromStdString(home.Path() + "/photos"));
    // After a path under home is set, slotCustomAreaChange rebinds the area to partition 1 and
    // re-enables Next.
    page.slotCustomAreaChange(custom);
    EXPECT_EQ(custom->GetItemIndex(), 1);
    EXPECT_TRUE(next.last().at(0).toBool());
    EXPECT_TRUE(text.last().at(0).toBool());
    text.clear();
    QTest::mouseDClick(custom, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(dbClick.size(), 1);
    ASSERT_EQ(text.size(), 1) << "a double click on the chosen folder asks for the start too";
    EXPECT_TRUE(text.last().at(0).toBool());

    // The recycle bin reads the volume its dialog chose, under its own name.
    page.GetTiles()[1]->SetChecked(true);
    page.slotDriveStateChange(page.GetTiles()[1], false);
    // The handler is registered before InitRecycleScanDrive opens the dialog. Button 0 is the
    // desktop and buttons 1 to 7 are partitions, so button 3 is the third partition, model index
    // 2, which is tile 3 + 2 = 5.
    OnModalDialog([](QDialog* dialog) {
        const QList<QRadioButton*> buttons = dialog->findChildren<QRadioButton*>();
        ASSERT_EQ(buttons.size(), 8) << "the desktop and seven partitions";
        buttons[3]->setChecked(true);
        dialog->findChild<QPushButton*>("commonBtn")->click();
    });
    EXPECT_FALSE(page.InitRecycleScanDrive());
    EXPECT_EQ(page.GetRecycleVolume(), 5) << "the third partition's tile";
    DriveChoice choice;
    // The row starts at -5 to show that FillDriveChoice overwrites it, here with the model index
    // 2.
    choice.row = -5;
    page.FillDriveChoice(choice);
    EXPECT_EQ(choice.row, 2);
    EXPECT_EQ(choice.name, QString::fromUtf8("回收站"));
    EXPECT_EQ(choice.partitions, page.GetListModel());
    page.Uninitialize(true);
}

TEST_F(CGuideModeWidgetTest, LinkAndPhoneButton)
{
    Offer({}, false);
    CGuideModeWidget page(nullptr);
    QSignalSpy codes(&page, &CGuideModeWidget::signalGuidePageReturn);
    // Emitting the signal directly with an empty link is enough to get kGuidePageLostPartition.
    page.findChild<CHyperlinkLabel*>()->linkActivated(QString());
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes.last().at(0).toInt(), kGuidePageLostPartition);

    page.resize(960, 580);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* phone = page.findChild<CPhoneAnimationButton*>();
    const QLabel* caption = page.findChild<QLabel*>("exprtPathTitleTipsLabel");
    // The phone button sits 830 right of and 60 above the caption's origin, 78 by 78.
    const QPoint place = caption->mapTo(&page, QPoint(0, 0)) + QPoint(830, -60);
    EXPECT_EQ(phone->geometry(), QRect(place, QSize(78, 78)));
    EXPECT_TRUE(phone->isVisible());
    page.slotPhoneButtonState(true);
    // Expanded, the button is 182 wide and starts 119 pixels further left at the same height. It
    // returns to 78 by 78 when the state is switched off, and the test waits up to 2 s for each
    // change.
    const QRect expanded(place.x() - 119, place.y(), 182, 78);
    EXPECT_TRUE(QTest::qWaitFor([&] { return phone->geometry() == expanded; }, 2000)) << "widened to the left";
    page.slotPhoneButtonState(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return phone->geometry() == QRect(place, QSize(78, 78)); }, 2000));

    // A press followed by a release at the same point counts as a click and reports
    // kGuidePagePhone.
    QTest::mousePress(phone, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mouseRelease(phone, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(codes.last().at(0).toInt(), kGuidePagePhone);
}

// The custom area's chooser starts in the home of the user the program works
// for, never in the program's folder; read-only as root.
TEST(CustomAreaChooserTest, StartsInTheHomeReadOnlyAsRoot)
{
    CTestFolder home;
    CScopedEnv env;
    WorkForOurselves(env, home.Path());
    // The tile is built on its own, without a page, to test only its chooser.
    CCustomSelectItemWidget tile(nullptr, CustomItemInfo{0, CSelectItemWidget::kCustomTile, "custom", QString()});
    tagChooserSeen seen;
    // The next chooser is cancelled, so SelectCustomPath returns false. The chooser still records
    // its start folder and whether it was read-only, which is expected exactly when the effective
    // user id is 0.
    CancelNextChooser(seen);
    EXPECT_FALSE(tile.SelectCustomPath()) << "cancelled";
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.folder.toStdString(), home.Path());
    EXPECT_EQ(seen.readOnly, geteuid() == 0);
}

}  // namespace
