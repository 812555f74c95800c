// Pictures of each mode page over disk images, of drive tiles and of their two dialogs,
// with a few pixel probes so a blank or cut-off picture fails. Each case
// offers its disks to a scan driver of its own.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include "CDeepModeWidget.h"
#include "CDriveSelectItemWidget.h"
#include "CExternalHardModeWidget.h"
#include "CFileSystemDialog.h"
#include "CFormatModeWidget.h"
#include "CQuickModeWidget.h"
#include "CRecycleDriveSelectDialog.h"
#include "CSelectItemWidget.h"
#include "ModePageDisks.h"
#include "Screenshot.h"

namespace {

const QColor kAccent(23, 142, 240);

class ModePagesScreenshotTest : public CModePageDisksTest {
protected:
    // Shows the page, waits for its listing and grabs it.
    static QImage Shoot(CBaseModeWidget& page, const QString& name)
    {
        page.resize(960, 500);
        page.show();
        page.Initialize();
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000));
        QTest::qWait(50);
        QImage image = GrabScreenshot(&page, name);
        EXPECT_TRUE(HasColourNear(image, image.rect(), QColor(0x1A, 0x1A, 0x1A), 60)) << "no text";
        return image;
    }
};

TEST_F(ModePagesScreenshotTest, RemovablePageWithoutAStick)
{
    Offer({s_disks.fixedDisk}, false);
    CExternalHardModeWidget page(nullptr);
    const QImage image = Shoot(page, "mode-page-removable-empty");
    EXPECT_TRUE(HasColourNear(image, image.rect(), kAccent, 30)) << "no refresh link";
    page.Uninitialize(true);
}

TEST_F(ModePagesScreenshotTest, Pages)
{
    Offer({s_disks.fixedDisk, s_disks.stick, s_disks.bareVolume}, true);
    {
        CQuickModeWidget page(nullptr, 0);
        const QImage image = Shoot(page, "mode-page-deleted-files");
        EXPECT_TRUE(HasColourNear(image, QRect(0, 0, 960, 200), kAccent, 30)) << "no area icons";
        page.Uninitialize(true);
    }
    {
        // The desktop lies on no listed drive: the page says why it cannot start.
        CQuickModeWidget page(nullptr, 0);
        page.resize(960, 500);
        page.show();
        page.Initialize();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000));
        page.GetTiles()[0]->SetChecked(true);
        page.slotDriveStateChange(page.GetTiles()[0], false);
        QTest::qWait(50);
        const QImage image = GrabScreenshot(&page, "mode-page-desktop-unlisted");
        EXPECT_TRUE(HasColourNear(image, image.rect(), QColor(0xE6, 0x43, 0x40), 40)) << "no note";
        page.Uninitialize(true);
    }
    {
        CQuickModeWidget page(nullptr, 3);
        Shoot(page, "mode-page-recycle-bin");
        page.Uninitialize(true);
    }
    {
        CFormatModeWidget page(nullptr);
        Shoot(page, "mode-page-formatted");
        page.Uninitialize(true);
    }
    {
        CExternalHardModeWidget page(nullptr);
        Shoot(page, "mode-page-removable");
        // Nothing is chosen for the user: the stick is checked once pressed.
        for (CSelectItemWidget* tile : page.GetTiles())
            if (tile->isVisible()) QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::qWait(50);
        const QImage image = GrabScreenshot(&page, "mode-page-removable-chosen");
        EXPECT_TRUE(HasColourNear(image, image.rect(), kAccent, 30)) << "no checked stick";
        page.Uninitialize(true);
    }
    {
        CDeepModeWidget page(nullptr);
        Shoot(page, "mode-page-deep");
        page.Uninitialize(true);
    }
}

// Two volumes of one image share the image's name on their tiles: each
// label comes first and whole, so they are told apart.
TEST_F(ModePagesScreenshotTest, TilesOfOneImage)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (const char* label : {"BEFORE", "AFTER", "照片备份盘"}) {
        DriverItemInfo item;
        item.itemIndex = 0;
        item.usedPercent = 40;
        item.name = QString::fromUtf8(label);
        item.sizeText = QStringLiteral("20 MB可用，共40 MB");
        item.node = QStringLiteral("/tmp/images/fat32-deleted.img");
        auto* tile = new CDriveSelectItemWidget(&row, item);
        tile->ShowNodeName();
        layout->addWidget(tile);
    }
    row.show();
    QTest::qWait(50);
    const QImage image = GrabScreenshot(&row, "drive-tiles-of-one-image");
    EXPECT_TRUE(HasColourNear(image, image.rect(), QColor(0x1A, 0x1A, 0x1A), 60)) << "no text";
}

TEST_F(ModePagesScreenshotTest, Dialogs)
{
    Offer({s_disks.fixedDisk}, false);
    CQuickModeWidget page(nullptr, 0);
    page.Initialize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.IsLoaded(); }, 20000));
    auto* recycle = new CRecycleDriveSelectDialog(nullptr);
    recycle->Initialize(page.GetTiles());
    recycle->show();
    QTest::qWait(50);
    QImage image = GrabScreenshot(recycle, "recycle-drive-select-dialog");
    EXPECT_TRUE(HasColourNear(image, image.rect(), QColor(0, 0, 0), 120)) << "no text";
    recycle->close();
    auto* fileSystem = new CFileSystemDialog(nullptr);
    fileSystem->show();
    QTest::qWait(50);
    image = GrabScreenshot(fileSystem, "file-system-dialog");
    EXPECT_TRUE(HasColourNear(image, image.rect(), QColor(0, 0, 0), 120)) << "no text";
    fileSystem->close();
    page.Uninitialize(true);
}

}  // namespace
