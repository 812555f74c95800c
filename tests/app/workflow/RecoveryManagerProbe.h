// Reads the controller's pages and state, answers the dialogs it runs and
// steers its pages over the scanning-page disk, for the controller's tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <array>

#include "CBaseModeWidget.h"
#include "CDataReviewWidget.h"
#include "CDataScanWidget.h"
#include "CDriveSelectWidget.h"
#include "CFileTypeSelectWidget.h"
#include "CModeSelectWidget.h"
#include "CRecommendProductWidget.h"
#include "CRecoveryManagerWidget.h"
#include "CScanSelectWidget.h"
#include "CSelectItemWidget.h"
#include "QListModelCommon.h"
#include "ScanPageImages.h"
#include "WorkflowVocabulary.h"

class CRecoveryManagerWidgetProbe {
public:
    enum ePage { kHome, kRecommend, kFileType, kDrive, kScan, kResults, kScanKind, kLost, kPageCount };
    using Pages = std::array<QPointer<QWidget>, kPageCount>;

    static QWidget* Page(const CRecoveryManagerWidget& m, ePage page)
    {
        switch (page) {
        case kHome: return m.m_modeSelectWidget;
        case kRecommend: return m.m_recommendWidget;
        case kFileType: return m.m_fileTypeSelectWidget;
        case kDrive: return m.m_driveSelectWidget;
        case kScan: return m.m_dataScanWidget;
        case kResults: return m.m_dataReviewWidget;
        case kScanKind: return m.m_scanSelectWidget;
        case kLost: return m.m_partitionSelectWidget;
        default: return nullptr;
        }
    }
    static Pages Snapshot(const CRecoveryManagerWidget& m)
    {
        Pages pages;
        for (int i = 0; i < kPageCount; ++i) pages[i] = Page(m, static_cast<ePage>(i));
        return pages;
    }
    // The page in view; kPageCount when none of the controller's pages is.
    static ePage Current(const CRecoveryManagerWidget& m)
    {
        QWidget* current = m.m_pages->currentWidget();
        for (int i = 0; i < kPageCount; ++i)
            if (current && Page(m, static_cast<ePage>(i)) == current) return static_cast<ePage>(i);
        return kPageCount;
    }
    static int Scene(const CRecoveryManagerWidget& m) { return m.m_scene; }
    static int RecoveryMode(const CRecoveryManagerWidget& m) { return m.m_recoveryMode; }
    static bool DeepRescan(const CRecoveryManagerWidget& m) { return m.m_deepRescan; }
    static CModeSelectWidget* Home(const CRecoveryManagerWidget& m) { return m.m_modeSelectWidget; }
    static CDriveSelectWidget* Drive(const CRecoveryManagerWidget& m) { return m.m_driveSelectWidget; }
    static CDataScanWidget* Scan(const CRecoveryManagerWidget& m) { return m.m_dataScanWidget; }
    static CDataReviewWidget* Results(const CRecoveryManagerWidget& m) { return m.m_dataReviewWidget; }
    static CScanSelectWidget* ScanKind(const CRecoveryManagerWidget& m) { return m.m_scanSelectWidget; }
    static CDriveSelectWidget* Lost(const CRecoveryManagerWidget& m) { return m.m_partitionSelectWidget; }
    // A fresh scan (start kind 0) of a row, as the drive page's start would make it.
    static void StartFresh(CRecoveryManagerWidget& m, QListModelCommon* rows, int mode, int row)
    {
        m.InnerStartScan({DriveChoice{nullptr, rows, row, 0, "F:"}, mode, CFileTypeSelectWidget::kAllFileTypes,
                          CRecoveryManagerWidget::kStartFresh, QString()});
    }
    // A rescan (start kind 1) of a row of the drive page, as the scan-kind and results pages start it.
    static void StartRescan(CRecoveryManagerWidget& m, int mode, int row)
    {
        m.InnerStartScan({DriveChoice{nullptr, nullptr, row, 0, "F:"}, mode, CFileTypeSelectWidget::kAllFileTypes,
                          CRecoveryManagerWidget::kStartRescan, QString()});
    }
    // A record load (start kind 2) for a row, as the drive page starts it once the user took the record.
    static void StartRecord(CRecoveryManagerWidget& m, QListModelCommon* rows, int row, const QString& record)
    {
        m.InnerStartScan({DriveChoice{nullptr, rows, row, 0, "F:"}, kModeDeep, CFileTypeSelectWidget::kAllFileTypes,
                          CRecoveryManagerWidget::kStartRecord, record});
    }
    static void SetDeepRescan(CRecoveryManagerWidget& m, bool deepRescan) { m.m_deepRescan = deepRescan; }
};

// Answers the next modal dialog with done(answer) and keeps its texts; a
// dialog that never comes is no failure (the case checks Seen()). Given a
// text, it waits for the dialog that says it and leaves any other alone: a
// deep scan's rebuild dialog may come up before the results page's greeting.
class CDialogAnswer : public QObject {
public:
    explicit CDialogAnswer(int answer, const char* only = nullptr)
        : m_answer(answer), m_only(only ? QString::fromUtf8(only) : QString())
    {
        connect(&m_timer, &QTimer::timeout, this, &CDialogAnswer::Poll);
        m_timer.start(10);
    }
    bool Seen() const { return m_seen; }
    bool Says(const char* text) const { return m_texts.contains(QString::fromUtf8(text)); }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        QString texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts += label->text() + "\n";
        if (!m_only.isEmpty() && !texts.contains(m_only)) return;
        m_timer.stop();
        m_seen = true;
        m_texts = texts;
        dialog->done(m_answer);
    }

    int m_answer;
    QString m_only;
    bool m_seen = false;
    QString m_texts;
    QTimer m_timer;
};

// The disk's FAT32 partition among the mode page's tiles; null when not listed.
inline CSelectItemWidget* ScanPageDiskTile(CBaseModeWidget& mode)
{
    QListModelCommon* rows = mode.GetListModel();
    for (CSelectItemWidget* tile : mode.GetTiles()) {
        const int row = tile->GetItemIndex();
        if (rows && IsScanPageDiskRow(*rows, row, false)) return tile;
    }
    return nullptr;
}

// Waits for the drive page's listing and chooses the disk's partition.
inline bool ChooseScanPageDisk(CDriveSelectWidget& drive)
{
    if (!QTest::qWaitFor([&] { return drive.GetModePage() && drive.GetModePage()->IsLoaded(); }, 20000)) return false;
    CSelectItemWidget* tile = ScanPageDiskTile(*drive.GetModePage());
    if (!tile) return false;
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    return true;
}

// A scan of the test's small disks, a record's load or a partition search
// ends within two seconds under the sanitizers. The patience stays below the
// bounds the pages wait out before they go on without a drive listing (10 s
// and more): a start that waits one out fails here instead of passing late.
inline constexpr int kRunPatienceMs = 10000;

inline bool WaitForPage(const CRecoveryManagerWidget& m, CRecoveryManagerWidgetProbe::ePage page,
                        int patienceMs = kRunPatienceMs)
{
    return QTest::qWaitFor([&] { return CRecoveryManagerWidgetProbe::Current(m) == page; }, patienceMs);
}
