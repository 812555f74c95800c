// The bed of the workflow page controller's tests: the controller over the
// scanning-page disk, the steps that lead it to a page, and the scan records
// it leaves beside the program.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTest>

#include <memory>
#include <string>

#include "CPartionModeWidget.h"
#include "ModePageDisks.h"
#include "RecoveryManagerProbe.h"
#include "ScanPageImages.h"
#include "TestFolder.h"
#include "diskarb/DiskCatalog.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

// What the results page of a deep scan says once it shows.
inline constexpr const char* kDeepGreeting = "数据扫描已完成，您可在页面中查找需要恢复的文件数据。";

// The workflow page controller over the scanning-page disk; each case ends
// with its scan driver.
class CRecoveryManagerWidgetTest : public CScanPageDiskTest {
protected:
    // Each case meets a scan driver that has listed only the machine's disks.
    void TearDown() override
    {
        m_manager.reset();
        Settle();
        for (const QString& record : m_records) QFile::remove(record);
        GetScanDrive()->DeleteAllListItems(&m_rows, 0, kListTypeFiles);
        diskarb::SetMachineDiskCatalogs(nullptr);
        EndScanDriver();
    }

    CRecoveryManagerWidget& Manager()
    {
        if (!m_manager) m_manager = std::make_unique<CRecoveryManagerWidget>(nullptr);
        return *m_manager;
    }
    // Runs the pages' deferred deletions.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Home, the tile of a recovery mode, the file-type page (the switch
    // query has not ended here) and Next: the drive page of that mode.
    void ToDrivePage(int mode)
    {
        CRecoveryManagerWidget& m = Manager();
        CRecoveryManagerWidgetProbe::Home(m)->SetRecoveryMode(mode);
        m.slotModeSelectReturn(kModeSelectTile);
        m.slotFileTypeSelectReturn(kFileTypeSelectNext);
    }
    // A scan of the disk's partition started from the drive page; waits for the results page.
    void QuickScanToResults()
    {
        ToDrivePage(kModeDeleted);
        CDriveSelectWidget* drive = CRecoveryManagerWidgetProbe::Drive(Manager());
        ASSERT_NE(drive, nullptr);
        ASSERT_TRUE(ChooseScanPageDisk(*drive));
        emit drive->signalDriveSelectReturn(kDriveSelectStart);
        ASSERT_EQ(CRecoveryManagerWidgetProbe::Current(Manager()), CRecoveryManagerWidgetProbe::kScan);
        ASSERT_TRUE(WaitForPage(Manager(), CRecoveryManagerWidgetProbe::kResults));
    }
    // A fresh scan of the disk in deep mode, or of its partition as a found
    // partition in lost-partition mode; waits for the results page.
    void ScanToResults(int mode)
    {
        const bool deep = mode == kModeDeep;
        const int row = ScanPageDiskRow(m_rows, deep ? 2 : 0, deep);
        ASSERT_GE(row, 0);
        CRecoveryManagerWidgetProbe::StartFresh(Manager(), &m_rows, mode, row);
        // A deep scan's results page greets the user once.
        std::unique_ptr<CDialogAnswer> greeting;
        if (deep) greeting = std::make_unique<CDialogAnswer>(1, kDeepGreeting);
        ASSERT_TRUE(WaitForPage(Manager(), CRecoveryManagerWidgetProbe::kResults));
        if (greeting) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return greeting->Seen(); }, 5000));
        }
        KeepRecord();
    }
    // A deep scan's record, written by a controller of its own; empty when
    // the scan did not reach its results.
    QString DeepRecord()
    {
        ScanToResults(kModeDeep);
        if (HasFatalFailure()) return QString();
        const QString record = CRecoveryManagerWidgetProbe::Scan(Manager())->GetScanRecordFile();
        m_manager.reset();
        Settle();
        return record;
    }
    // Offers the disk alone, opens the wizard's lost-partition page and runs
    // its search to the end; lost is that page. The wizard's own drive list
    // is let finish first, as the user sees it before choosing: a listing
    // still refreshing the engine's disks when the search starts hides the
    // disk from it.
    void SearchLostPartitions(const CTestFolder& folder, const std::string& disk, CDriveSelectWidget*& lost)
    {
        OfferDisks(folder, {disk}, std::string());
        CRecoveryManagerWidget& m = Manager();
        m.slotModeSelectReturn(kModeSelectWizard);
        CDriveSelectWidget* guide = CRecoveryManagerWidgetProbe::Drive(m);
        ASSERT_NE(guide, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return guide->GetModePage()->IsLoaded(); }, 20000));
        m.slotGuideModeReturn(kGuideModeLostPartition);
        lost = CRecoveryManagerWidgetProbe::Lost(m);
        ASSERT_NE(lost, nullptr);
        auto* partitions = qobject_cast<CPartionModeWidget*>(lost->GetModePage());
        ASSERT_NE(partitions, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return partitions->IsLoaded(); }, 20000));
        partitions->slotDiskItemSelectionClick(0, 0);  // the disk offered alone
        partitions->slotScanDiskBtnClicked(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !partitions->IsSearching(); }, kRunPatienceMs));
        ASSERT_GE(partitions->GetFoundPartitionModel()->GetItemCount(), 1);
    }
    void KeepRecord()
    {
        if (CDataScanWidget* scan = CRecoveryManagerWidgetProbe::Scan(Manager()))
            if (!scan->GetScanRecordFile().isEmpty()) m_records << scan->GetScanRecordFile();
    }

    std::unique_ptr<CRecoveryManagerWidget> m_manager;
    QListModelCommon m_rows;
    QStringList m_records;
};
