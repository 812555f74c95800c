// The scanning page over a FAT32 disk image made here: fresh scans to the
// end, pause, continue and stop, the records of deep scans, and their import
// into a fresh page, whole, stopped, left early and damaged.
#include "CDataScanWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CEngineTask.h"
#include "CFailingFuseFile.h"
#include "CImportScanDataThread.h"
#include "CaseLog.h"
#include "Common/CDRDeviceCall.h"
#include "DiskImageTools.h"
#include "EngineDriveCalls.h"
#include "FailingReadHolder.h"
#include "ModalDialog.h"
#include "ProductAdapter/CDRScanRecordReader.h"
#include "ProductAdapter/CDRScanRecordWriter.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ScanPageImages.h"
#include "ScanRecordQuery.h"
#include "Scaner/CDRDeepScan.h"
#include "ScopedEnv.h"
#include "ScopedNoAnswerBound.h"
#include "Screenshot.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

// Reads the page's state the user sees only as moving labels.
class CDataScanWidgetProbe {
public:
    static bool Paused(const CDataScanWidget& page) { return page.m_paused; }
    static bool Polling(const CDataScanWidget& page) { return page.m_scan && page.m_scan->IsFollowed(); }
    static EngineProgress ScanRead(const CDataScanWidget& page) { return page.m_scan->Read(); }
    static QString LeftTimeRow(const CDataScanWidget& page) { return page.m_leftTimeLabel->text(); }
    static QString PathRow(const CDataScanWidget& page) { return page.m_pathLabel->text(); }
    static QString TimeRow(const CDataScanWidget& page) { return page.m_timeLabel->text(); }
    static uint32_t ElapsedMs(const CDataScanWidget& page)
    {
        return page.m_paused ? page.m_startTicks : page.ElapsedMs();
    }
};

namespace {

constexpr int kAllTypes = 2147483647;
// The points a failing disk's reads start failing at, spread evenly over
// what an unharmed scan reads.
constexpr uint64_t kFailingPoints = 20;
// Where MakeScanPageDisk puts its FAT32 partition.
constexpr uint64_t kPartitionStart = 0x100000;  // 1 MiB
constexpr uint64_t kPartitionEnd = 0x2900000;   // 41 MiB
// The free space after the partition, to the disk's end, that a scan of the
// whole disk reads last.
constexpr uint64_t kTailBytes = tagScanPageDisk::kDiskBytes - kPartitionEnd;
constexpr uint64_t kTailStep = 0x100000;  // 1 MiB
// Points over the partition's reads in a scan of the whole disk: with one
// for each MiB of its free space and its last read, 21 in all.
constexpr uint64_t kWholeDiskPoints = 13;

// An import made to last this long unless stopped, and the bound its stop
// ends it within on a machine kept busy: far apart, so that an end within
// the bound was the stop's.
constexpr uint32_t kLongImportMs = 120000;
constexpr int kStopEndsWithinMs = 30000;

// The fixture disk (41 MiB) is walked, carved or imported in under three
// seconds under the sanitizers; more than twice that for a loaded machine.
constexpr int kFixtureRunMs = 8000;
// The page shows what a run found at its next look, one follow period on.
constexpr int kShownWithinMs = kFixtureRunMs + CEngineTask::kFollowPeriodMs;
// The page hands on a run's end at its next look; a disk that stops
// answering is left after the no-answer bound first.
constexpr int kCodeWithinMs =
    kShownWithinMs + static_cast<int>(std::chrono::milliseconds(NORV::CDRDeviceCall::kNoAnswer).count());
// The large import (20,000 files) takes some six seconds under the
// sanitizers: the engine begins to fill the trees well within it, and
// the page, left, waits for it to end.
constexpr int kLargeImportMs = 20000;

struct tagTreeCounts {
    unsigned path = 0;
    unsigned deleted = 0;
    unsigned fileType = 0;
    bool operator==(const tagTreeCounts& o) const
    {
        return path == o.path && deleted == o.deleted && fileType == o.fileType;
    }
};

std::ostream& operator<<(std::ostream& out, const tagTreeCounts& c)
{
    return out << "{path " << c.path << ", deleted " << c.deleted << ", file type " << c.fileType << "}";
}

tagTreeCounts CountsOf(const CDataScanWidget& page)
{
    tagTreeCounts counts;
    if (page.GetPathTree()) counts.path = page.GetPathTree()->GetFileItems();
    if (page.GetDeleteTree()) counts.deleted = page.GetDeleteTree()->GetFileItems();
    if (page.GetFileTypeTree()) counts.fileType = page.GetFileTypeTree()->GetFileItems();
    return counts;
}

// Answers the message that says the scan is not whole (it lost its source,
// or its image was short), and keeps its text; grabs the message to a
// picture of that name when one is given.
class CSourceLostWatch {
public:
    explicit CSourceLostWatch(QString shot = QString()) : m_shot(std::move(shot))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            QString texts;
            for (QLabel* label : dialog->findChildren<QLabel*>()) texts += label->text();
            if (!texts.contains(QString::fromUtf8("扫描结果不完整"))) return;
            m_told = texts;
            if (!m_shot.isEmpty()) GrabScreenshot(dialog, m_shot);
            dialog->done(1);
        });
        m_timer.start(10);
    }
    const QString& Told() const { return m_told; }

private:
    QTimer m_timer;
    QString m_told;
    QString m_shot;
};

class CDataScanWidgetTest : public CScanPageDiskTest {
protected:
    void TearDown() override
    {
        // Cases may run side by side in this program's folder: each removes
        // only the records it wrote.
        for (auto& page : m_pages) {
            page->Uninitialize(true);
            if (!page->GetScanRecordFile().isEmpty()) QFile::remove(page->GetScanRecordFile());
        }
        m_pages.clear();
        GetScanDrive()->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
    }

    CDataScanWidget* NewPage()
    {
        m_pages.emplace_back(std::make_unique<CDataScanWidget>(nullptr));
        return m_pages.back().get();
    }

    // Starts a scan of the disk (the image offered, or the node of a block
    // device) in the recovery mode, of the whole disk (a deep scan's way) or
    // of its partition; the page and its code spy.
    CDataScanWidget* StartScan(int mode, QString driveName = OwnDriveName(), const std::string& disk = OfferedImage(),
                               std::optional<bool> wholeDisk = std::nullopt)
    {
        const bool deep = mode == kModeDeep;
        const int row = ScanPageDiskRow(m_drives, deep ? 2 : 0, wholeDisk.value_or(deep), disk);
        EXPECT_GE(row, 0) << "the disk is not listed";
        CDataScanWidget* page = NewPage();
        m_spy = std::make_unique<QSignalSpy>(page, &CDataScanWidget::signalDataScanReturn);
        page->Initialize(mode, nullptr, &m_drives, row, 0, kAllTypes, driveName);
        return page;
    }

    // A deep scan whose disk goes the way given once it reached its carving.
    // Starts a deep scan held at the start of its carving, then lets it go on
    // with its disk going the way given; the page, or null when the scan
    // never reached its carving.
    CDataScanWidget* StartScanWhoseDiskGoes(eDiskGoes how, std::atomic<bool>& pulled)
    {
        CDataScanWidget* page = StartScan(kModeDeep);
        if (!QTest::qWaitFor([] { return CHeldDeepScans::IsHolding(); }, kFixtureRunMs)) return nullptr;
        CHeldDeepScans::Release([&pulled, how](NORV::CDRDeepScan& scan) {
            const auto handle = NORV::CDRRefPtr<NORV::IDRFileHandle>::Adopt(scan.GetFileHandle());
            pulled = handle && PullOut(*handle, 0, how);
        });
        return page;
    }

    void ExpectScanEndsLost(eDiskGoes how)
    {
        CHeldDeepScans held;
        CSourceLostWatch watch;
        std::atomic<bool> pulled{false};
        CDataScanWidget* page = StartScanWhoseDiskGoes(how, pulled);
        ASSERT_NE(page, nullptr) << "the scan never reached its carving";
        ASSERT_EQ(WaitForCode(), kDataScanResults);
        ASSERT_TRUE(pulled) << "the disk was never pulled out";
        EXPECT_FALSE(watch.Told().isEmpty()) << "no message said the source was lost";
        // One cause, in its own words.
        EXPECT_TRUE(watch.Told().contains(
            QString::fromUtf8(how == eDiskGoes::kPulledOut ? "设备已断开连接" : "磁盘已停止响应")))
            << watch.Told().toStdString();
        EXPECT_EQ(page->ScanEnd(), CEngineTask::eEnd::SourceLost);
        EXPECT_LT(page->findChild<QProgressBar*>("scanProgress")->value(), 100);
        const QString record = page->GetScanRecordFile();
        EXPECT_TRUE(record.endsWith("-h.tvr")) << record.toStdString();
    }

    // How a deep scan of a loop device over the failing file ended, of its
    // partition or of the whole disk, whose reads all fail once the bytes
    // read of what it scans reach limit.
    struct tagFailingScanEnd {
        int code = 0;
        bool failed = false;  // a read of the disk failed during the scan
        uint64_t read = 0;    // bytes read of the partition
        bool lost = false;
        bool told = false;
        bool refusedSilent = false;  // the start found the disk listed while it did not answer
        QString record;
        int bar = 0;
    };
    tagFailingScanEnd ScanFailingDisk(CFailingFuseFile& file, uint64_t limit, bool wholeDisk = false)
    {
        tagFailingScanEnd end;
        CAttachedLoop loop(file.Path(), CAttachedLoop::eReads::kDirect);
        EXPECT_FALSE(loop.Node().empty()) << "no loop device over the FUSE file";
        if (loop.Node().empty()) return end;
        CSourceLostWatch watch;
        CDataScanWidget* page = StartScan(kModeDeep, OwnDriveName(), loop.Node(), wholeDisk);
        if (wholeDisk)
            file.FailAfter(limit);
        else
            file.FailAfter(limit, kPartitionStart, kPartitionEnd);
        end.code = WaitForCode();
        end.failed = file.Failed();
        end.read = file.Served();
        end.lost = page->ScanEnd() == CEngineTask::eEnd::SourceLost;
        end.told = !watch.Told().isEmpty();
        end.refusedSilent = page->RefusedSilentDrive();
        end.record = page->GetScanRecordFile();
        end.bar = page->findChild<QProgressBar*>("scanProgress")->value();
        // The engine lets the loop device go before it is detached.
        page->Uninitialize(true);
        GetScanDrive()->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
        file.Disarm();
        return end;
    }

    static const char* WhyNoResults(const tagFailingScanEnd& end)
    {
        if (end.code != kDataScanDriveGone) return "the scan never ended";
        return end.refusedSilent ? "the start was refused as silent" : "the start was refused as gone";
    }

    // Scans the failing disk once for each limit its reads fail from; each
    // scan that met a failing read must end lost. How many met one.
    int ScansLostAtEachLimit(CFailingFuseFile& file, const std::vector<uint64_t>& limits, uint64_t read, bool wholeDisk)
    {
        int failedScans = 0;
        for (const uint64_t limit : limits) {
            SCOPED_TRACE("reads fail after " + std::to_string(limit) + " of " + std::to_string(read) + " bytes");
            const tagFailingScanEnd end = ScanFailingDisk(file, limit, wholeDisk);
            EXPECT_EQ(end.code, kDataScanResults) << WhyNoResults(end);
            if (end.code != kDataScanResults) break;
            if (!end.failed) continue;
            ++failedScans;
            EXPECT_TRUE(end.lost) << "the scan ended complete";
            EXPECT_TRUE(end.told) << "no message said the source was lost";
            EXPECT_LT(end.bar, 100);
            EXPECT_FALSE(end.record.endsWith("-c.tvr")) << end.record.toStdString();
        }
        return failedScans;
    }

    CDataScanWidget* StartImport(QString record)
    {
        CDataScanWidget* page = NewPage();
        m_spy = std::make_unique<QSignalSpy>(page, &CDataScanWidget::signalDataScanReturn);
        page->Initialize(record);
        return page;
    }

    // The page's code; 0 when none came within the patience.
    int WaitForCode(int patienceMs = kCodeWithinMs)
    {
        const bool came = QTest::qWaitFor([this] { return !m_spy->isEmpty(); }, patienceMs);
        return came ? m_spy->takeFirst().at(0).toInt() : 0;
    }

    QString DeepRecord()
    {
        CDataScanWidget* page = StartScan(kModeDeep);
        EXPECT_EQ(WaitForCode(), kDataScanResults);
        m_deepCounts = CountsOf(*page);
        return page->GetScanRecordFile();
    }

    // Records of side-by-side cases never share a name.
    static QString OwnDriveName() { return QString("F%1:").arg(QCoreApplication::applicationPid()); }

    static QStringList Records() { return QDir(GetScanRecordPath()).entryList(QDir::Files, QDir::Name); }

    QListModelCommon m_drives;
    std::vector<std::unique_ptr<CDataScanWidget>> m_pages;
    std::unique_ptr<QSignalSpy> m_spy;
    tagTreeCounts m_deepCounts;
};

TEST_F(CDataScanWidgetTest, QuickScanEndsWithTheFixturesFilesAndWritesNoRecord)
{
    CDataScanWidget* page = StartScan(kModeDeleted);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    const tagTreeCounts counts = CountsOf(*page);
    EXPECT_EQ(counts.path, unsigned(tagScanPageDisk::kLiveFiles + tagScanPageDisk::kDeletedFiles)) << counts;
    EXPECT_EQ(counts.deleted, unsigned(tagScanPageDisk::kDeletedFiles)) << counts;
    EXPECT_EQ(counts.fileType, counts.path) << counts;
    EXPECT_EQ(page->GetFileCount(), counts.path);
    EXPECT_GE(page->GetTotalSize(), 3000u + 70000u + 9000u);
    EXPECT_EQ(page->GetScanType(), 0);
    EXPECT_TRUE(page->GetScanRecordFile().isEmpty());
    EXPECT_TRUE(Records().filter(ScanRecordKey(OwnDriveName())).isEmpty());
}

// The files-found figure of the status row; -1 when the row shows none.
long long FoundCount(const CDataScanWidget& page)
{
    static const QRegularExpression figure(QString::fromUtf8("已找到文件数(\\d+)"));
    const QRegularExpressionMatch match = figure.match(page.findChild<QLabel*>("scanLabel")->text());
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

TEST_F(CDataScanWidgetTest, TheFoundCountKeepsItsLastValueWhenTheScanEnds)
{
    // Held at the start of its carving, the small disk's scan is still under
    // way when the page shows what the file-system pass found, however fast
    // the build.
    CHeldDeepScans held;
    CDataScanWidget* page = StartScan(kModeDeep);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FoundCount(*page) > 0; }, kShownWithinMs))
        << "no count was shown during the scan";
    ASSERT_TRUE(m_spy->isEmpty()) << "the held scan ended with code " << m_spy->first().at(0).toInt();
    long long lastSeen = FoundCount(*page);
    CHeldDeepScans::Release();
    for (int waited = 0; m_spy->isEmpty() && waited < kCodeWithinMs; waited += 5) {
        lastSeen = std::max(lastSeen, FoundCount(*page));
        QTest::qWait(5);
    }
    ASSERT_EQ(m_spy->size(), 1);
    EXPECT_GE(FoundCount(*page), lastSeen) << "the ended scan's status row fell back";
}

// The status row at the end shows what the engine found, files it filed
// after the page's last look included.
TEST_F(CDataScanWidgetTest, TheStatusRowEndsWithTheEnginesLastCount)
{
    CDataScanWidget* page = StartScan(kModeDeleted);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    const EngineProgress ended = CDataScanWidgetProbe::ScanRead(*page);
    EXPECT_TRUE(ended.foundKnown) << "the ended scan hands on no count";
    EXPECT_GT(ended.foundFiles, 0u);
    EXPECT_EQ(FoundCount(*page), static_cast<long long>(ended.foundFiles));
}

// The percentage the page shows; -1 when it shows none.
double ShownPercent(const CDataScanWidget& page)
{
    const QString text = page.findChild<QLabel*>("scanPrecentLabel")->text();
    bool number = false;
    const double percent = text.left(text.size() - 1).toDouble(&number);
    return text.endsWith('%') && number ? percent : -1.0;
}

// One bar over the whole scan: the walk of the volume's folders, then the
// carving, which starts its own count again, never sends it back. Before
// the scan has run long enough, it gives no time left.
TEST_F(CDataScanWidgetTest, TheBarOnlyMovesForwardOverTheWholeScan)
{
    CSmallReadWindows small;
    CHeldDeepScans held;  // the walk has ended, the carving waits
    CDataScanWidget* page = StartScan(kModeDeep);
    std::vector<double> seen;
    const auto look = [&] {
        const double percent = ShownPercent(*page);
        if (percent >= 0.0) seen.push_back(percent);
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            look();
            return !seen.empty() && seen.back() > 0.0;
        },
        kShownWithinMs))
        << "the walk showed no progress";
    EXPECT_EQ(CDataScanWidgetProbe::LeftTimeRow(*page), QString::fromUtf8("预估剩余时间：正在估算..."));
    CHeldDeepScans::Release();
    for (int waited = 0; m_spy->isEmpty() && waited < kCodeWithinMs; waited += 5) {
        look();
        QTest::qWait(5);
    }
    ASSERT_EQ(m_spy->size(), 1);
    look();
    QStringList shown;
    for (double percent : seen) shown << QString::number(percent);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << shown.join(" ").toStdString();
    EXPECT_EQ(seen.back(), 100.0);
}

// The window keeps its scanning page for the next scan, whose bar starts
// empty rather than where the last scan's ended.
TEST_F(CDataScanWidgetTest, TheNextScanOnThePageStartsWithAnEmptyBar)
{
    CDataScanWidget* page = StartScan(kModeDeleted);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    ASSERT_EQ(ShownPercent(*page), 100.0);
    page->Uninitialize(true);
    QString driveName = OwnDriveName();
    page->Initialize(kModeDeleted, nullptr, &m_drives, ScanPageDiskRow(m_drives, 0, false), 0, kAllTypes, driveName);
    EXPECT_EQ(ShownPercent(*page), 0.0);
    EXPECT_EQ(WaitForCode(), kDataScanResults);
}

// A stop lets the scan file what it found before; the page says the count
// still grows, and the bar of a scan that did not end whole is not full.
TEST_F(CDataScanWidgetTest, AStopSaysItsFilesAreStillAddedAndLeavesTheBarShort)
{
    CSmallReadWindows small;
    CDataScanWidget* page = StartScan(kModeDeep);
    ASSERT_TRUE(WaitForScanRunning());
    page->slotPauseScan(false);
    OnModalDialog([](QDialog* dialog) { dialog->done(1); });
    page->slotStopScan(false);
    EXPECT_TRUE(CDataScanWidgetProbe::PathRow(*page).contains(QString::fromUtf8("正在加入停止前已找到的文件")))
        << CDataScanWidgetProbe::PathRow(*page).toStdString();
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    EXPECT_LT(ShownPercent(*page), 100.0) << "a stopped scan's bar is full";
    // No time is left of a scan that ended short; its row still says what it is.
    EXPECT_EQ(CDataScanWidgetProbe::LeftTimeRow(*page), QString::fromUtf8("预估剩余时间："));
}

TEST_F(CDataScanWidgetTest, PauseAndContinueKeepTheElapsedTime)
{
    CSmallReadWindows small;
    CDataScanWidget* page = StartScan(kModeDeep);
    ASSERT_TRUE(WaitForScanRunning());
    page->slotPauseScan(false);
    ASSERT_TRUE(CDataScanWidgetProbe::Paused(*page));
    EXPECT_EQ(CDataScanWidgetProbe::LeftTimeRow(*page), QString::fromUtf8("预估剩余时间：已暂停"));
    const uint32_t before = CDataScanWidgetProbe::ElapsedMs(*page);
    QTest::qWait(1500);
    EXPECT_EQ(CDataScanWidgetProbe::ElapsedMs(*page), before) << "the clock ran while paused";
    page->slotContinueScan(false);
    EXPECT_LT(CDataScanWidgetProbe::ElapsedMs(*page), before + 500);
    EXPECT_EQ(WaitForCode(), kDataScanResults);
}

TEST_F(CDataScanWidgetTest, StopDeclinedLeavesTheScanRunningAndItEndsComplete)
{
    CSmallReadWindows small;
    CDataScanWidget* page = StartScan(kModeDeep);
    ASSERT_TRUE(WaitForScanRunning());
    page->slotPauseScan(false);
    bool asked = false;
    OnModalDialog([&](QDialog* dialog) {
        asked = true;
        EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadScan), kThreadStatePause) << "paused while asking";
        dialog->done(0);
    });
    page->slotStopScan(false);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(CDataScanWidgetProbe::Paused(*page));
    EXPECT_TRUE(CDataScanWidgetProbe::Polling(*page));
    EXPECT_NE(GetScanDrive()->GetTaskState(kThreadScan), kThreadStatePause);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    EXPECT_TRUE(page->GetScanRecordFile().endsWith("-c.tvr")) << page->GetScanRecordFile().toStdString();
}

TEST_F(CDataScanWidgetTest, DeepScanRecordsAreNamedByHowTheScanEnded)
{
    const QString driveName = OwnDriveName() + QString::fromUtf8("/../x\\y");
    const QString key = ScanRecordKey(driveName);
    const QRegularExpression name("^" + QRegularExpression::escape(key) +
                                  "-\\d{4}-\\d\\d-\\d\\d at-\\d\\d-\\d\\d-\\d\\d-([ch])\\.tvr$");
    CDataScanWidget* whole = StartScan(kModeDeep, driveName);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    const QString complete = whole->GetScanRecordFile();
    ASSERT_FALSE(complete.isEmpty());
    EXPECT_EQ(QFileInfo(complete).absolutePath() + "/", GetScanRecordPath());
    EXPECT_EQ(name.match(QFileInfo(complete).fileName()).captured(1), "c") << complete.toStdString();

    CSmallReadWindows small;
    CDataScanWidget* stopped = StartScan(kModeDeep, driveName);
    ASSERT_TRUE(WaitForScanRunning());
    stopped->slotPauseScan(false);
    OnModalDialog([](QDialog* dialog) { dialog->done(1); });
    stopped->slotStopScan(false);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    const QString halted = stopped->GetScanRecordFile();
    EXPECT_EQ(name.match(QFileInfo(halted).fileName()).captured(1), "h") << halted.toStdString();
    EXPECT_EQ(Records().filter(name).size(), 2);
}

// A disk image cut short while the scan reads it: the page says the source
// was lost and the record is not named complete, so it is never offered for reuse.
TEST_F(CDataScanWidgetTest, AScanWhoseSourceShrankSaysSoAndItsRecordIsNotComplete)
{
    CSmallReadWindows small;
    CImageKeeper image(s_disk->path);
    ASSERT_TRUE(image.Made());
    // Held at the start of its carving, the scan has measured the drive
    // before it is cut.
    CHeldDeepScans held;
    CDataScanWidget* page = StartScan(kModeDeep);
    ASSERT_TRUE(QTest::qWaitFor([] { return CHeldDeepScans::IsHolding(); }, kFixtureRunMs))
        << "the scan never reached its carving";
    ASSERT_TRUE(image.CutTo(2ll * 1024 * 1024));
    CSourceLostWatch watch("scan-source-lost-image-cut");
    CCaseLog log;
    ASSERT_TRUE(log.Opened());
    CHeldDeepScans::Release();
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    EXPECT_NE(log.Text().find("its image file was cut short while it was scanned"), std::string::npos)
        << "the log does not say the image was cut";
    EXPECT_FALSE(watch.Told().isEmpty()) << "no message said the source was lost";
    EXPECT_TRUE(watch.Told().contains(QString::fromUtf8("镜像文件被截短"))) << watch.Told().toStdString();
    EXPECT_FALSE(watch.Told().contains(QString::fromUtf8("停止响应"))) << "one cause is told";
    EXPECT_FALSE(CDataScanWidgetProbe::TimeRow(*page).endsWith(QString::fromUtf8("："))) << "no elapsed time shown";
    page->resize(760, 520);
    GrabScreenshot(page, "scan-page-ended-short");
    EXPECT_EQ(page->ScanEnd(), CEngineTask::eEnd::SourceLost);
    const QString record = page->GetScanRecordFile();
    EXPECT_TRUE(record.endsWith("-h.tvr")) << record.toStdString();
}

// An image already shorter than its partition and volume say before the
// scan starts: nothing was cut while the scan read it, so no cut is told;
// but the volume's tail was never there to scan, so the scan is not whole,
// says why, and its record is never offered for reuse.
TEST_F(CDataScanWidgetTest, AnImageShortBeforeTheScanIsNotToldCutNorWhole)
{
    CImageKeeper image(s_disk->path);
    ASSERT_TRUE(image.Made());
    // The partition lies from 1 MiB to 41 MiB: the image ends inside it.
    ASSERT_TRUE(image.CutTo(30ll * 1024 * 1024));
    CSourceLostWatch watch("scan-image-short");
    CCaseLog log;
    ASSERT_TRUE(log.Opened());
    CDataScanWidget* page = StartScan(kModeDeep);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    EXPECT_NE(log.Text().find("its image file is shorter than the partitions or volumes in it"), std::string::npos)
        << "the log does not say the image is short";
    EXPECT_FALSE(watch.Told().contains(QString::fromUtf8("截短"))) << watch.Told().toStdString();
    EXPECT_TRUE(watch.Told().contains(QString::fromUtf8("镜像文件比其中的分区或卷短"))) << watch.Told().toStdString();
    EXPECT_EQ(page->ScanEnd(), CEngineTask::eEnd::SourceLost);
    const QString record = page->GetScanRecordFile();
    EXPECT_FALSE(record.endsWith("-c.tvr")) << record.toStdString();
}

// The disk goes while the scan reads it (every read fails as it does once a
// device was pulled out, or with EIO while the device keeps its size, as a
// disk whose controller hung): the scan ends there rather than carving zeros
// to the end, says the source was lost, leaves the bar short of its end, and
// its record is not named complete.
TEST_F(CDataScanWidgetTest, AScanWhoseDiskWentEndsLostNotComplete) { ExpectScanEndsLost(eDiskGoes::kPulledOut); }

TEST_F(CDataScanWidgetTest, AScanWhoseDiskStoppedAnsweringEndsLostNotComplete)
{
    ExpectScanEndsLost(eDiskGoes::kStopsAnswering);
}

// The disk stops answering as the scan ends, and the drive is let go (the
// drive list released) before the page looks at the end: the engine kept the
// loss with the run, so the scan still ends lost and its record is not
// named complete.
TEST_F(CDataScanWidgetTest, ALossSeenAsTheScanEndsStaysWithTheRunAfterTheDriveIsLetGo)
{
    CHeldDeepScans held;
    CSourceLostWatch watch;
    std::atomic<bool> pulled{false};
    CDataScanWidget* page = StartScanWhoseDiskGoes(eDiskGoes::kStopsAnswering, pulled);
    ASSERT_NE(page, nullptr) << "the scan never reached its carving";
    // No event is handled meanwhile, so the page does not look before the
    // engine's run has ended and the drive list is released.
    const auto ended = [] { return GetScanDrive()->GetTaskState(kThreadScan) == kThreadStateNotRunning; };
    for (int waited = 0; !ended() && waited < 30000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ended()) << "the engine's scan never ended";
    EngineLink::ReleaseDriveList(&m_drives);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    ASSERT_TRUE(pulled) << "the disk was never pulled out";
    EXPECT_EQ(page->ScanEnd(), CEngineTask::eEnd::SourceLost);
    EXPECT_FALSE(watch.Told().isEmpty()) << "no message said the source was lost";
    EXPECT_LT(page->findChild<QProgressBar*>("scanProgress")->value(), 100);
    const QString record = page->GetScanRecordFile();
    EXPECT_TRUE(record.endsWith("-h.tvr")) << record.toStdString();
}

// The scanned partition is on a real device (a loop device over a FUSE file
// of the test's own) whose reads all fail from a chosen point on, as they do
// once a disk's connection was cut. Wherever that point falls among the
// scan's reads of the partition, its very last read included, a scan that
// met a failed read never ends complete: it says its source was lost, its
// bar stays short and its record is not named complete.
TEST_F(CDataScanWidgetTest, ADeepScanWhoseDiskFailsFromAnyPointNeverEndsComplete)
{
    CFailingFuseFile file(s_disk->path);
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "no loop devices here";
    const tagFailingScanEnd whole = ScanFailingDisk(file, ~0ull);
    ASSERT_EQ(whole.code, kDataScanResults);
    ASSERT_FALSE(whole.lost) << "an unharmed scan ends lost";
    ASSERT_TRUE(whole.record.endsWith("-c.tvr")) << whole.record.toStdString();
    ASSERT_GT(whole.read, 0u) << "the scan read nothing through the FUSE file";
    std::vector<uint64_t> limits;
    for (uint64_t share = 1; share <= kFailingPoints; ++share)
        limits.push_back(whole.read * share / (kFailingPoints + 1));
    // Its very last read.
    limits.push_back(whole.read - 1);
    EXPECT_GE(ScansLostAtEachLimit(file, limits, whole.read, false), 20) << "too few scans met a failing read";
}

// The same over the whole disk, whose free space after its partition is read
// last, by the scan of unpartitioned space: reads that fail there, its last
// ones included, end the scan lost as well as those of the partition.
TEST_F(CDataScanWidgetTest, AWholeDiskDeepScanWhoseDiskFailsInItsLastReadsNeverEndsComplete)
{
    CFailingFuseFile file(s_disk->path);
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "no loop devices here";
    // The failing reads fail at once: a read slowed by a busy machine is no
    // disk that stopped answering, and no question is asked here.
    const CScopedNoAnswerBound patient(std::chrono::seconds(30));
    const tagFailingScanEnd whole = ScanFailingDisk(file, ~0ull, true);
    ASSERT_EQ(whole.code, kDataScanResults);
    ASSERT_FALSE(whole.lost) << "an unharmed scan ends lost";
    ASSERT_TRUE(whole.record.endsWith("-c.tvr")) << whole.record.toStdString();
    ASSERT_GT(whole.read, kTailBytes) << "the scan never read the disk's free space";
    // Points spread over the partition's reads, then each MiB of the reads
    // of the free space, then the very last read.
    std::vector<uint64_t> limits;
    const uint64_t partitionRead = whole.read - kTailBytes;
    for (uint64_t share = 1; share <= kWholeDiskPoints; ++share)
        limits.push_back(partitionRead * share / (kWholeDiskPoints + 1));
    for (uint64_t left = kTailBytes; left >= kTailStep; left -= kTailStep) limits.push_back(whole.read - left);
    limits.push_back(whole.read - 1);
    EXPECT_GE(ScansLostAtEachLimit(file, limits, whole.read, true), 20) << "too few scans met a failing read";
}

// The drive is listed at its whole size and cut short between the listing and
// the start: each scan measures it again as it starts and scans it as it is
// then, so the scan of its whole partition is complete and nothing is told lost.
TEST_F(CDataScanWidgetTest, AScanMeasuresTheDriveAsItIsWhenTheScanStarts)
{
    CImageKeeper image(s_disk->path);
    ASSERT_TRUE(image.Made());
    const int row = ScanPageDiskRow(m_drives, 0, false);
    ASSERT_GE(row, 0) << "the disk is not listed";
    // The partition lies from 1 MiB to 41 MiB: what is cut is the free space after it.
    ASSERT_TRUE(image.CutTo(44ll * 1024 * 1024));
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        CSourceLostWatch watch;
        CDataScanWidget* page = NewPage();
        m_spy = std::make_unique<QSignalSpy>(page, &CDataScanWidget::signalDataScanReturn);
        QString name = OwnDriveName();
        page->Initialize(kModeDeleted, nullptr, &m_drives, row, 0, kAllTypes, name);
        ASSERT_EQ(WaitForCode(), kDataScanResults);
        EXPECT_TRUE(watch.Told().isEmpty()) << watch.Told().toStdString();
        EXPECT_NE(page->ScanEnd(), CEngineTask::eEnd::SourceLost);
        EXPECT_EQ(CountsOf(*page).path, unsigned(tagScanPageDisk::kLiveFiles + tagScanPageDisk::kDeletedFiles));
    }
}

TEST_F(CDataScanWidgetTest, ImportedRecordGivesTheSameTreesAndLastsASecond)
{
    const QString record = DeepRecord();
    ASSERT_FALSE(record.isEmpty());
    EXPECT_GT(m_deepCounts.path, 0u);
    QElapsedTimer clock;
    clock.start();
    CDataScanWidget* page = StartImport(QString(record));
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(CountsOf(*page), m_deepCounts);
    EXPECT_EQ(page->GetScanRecordFile(), record);
    EXPECT_EQ(page->GetFileCount(), m_deepCounts.path);
    EXPECT_TRUE(page->InnerIsSkipDataView());
}

TEST_F(CDataScanWidgetTest, StopEndsAnImportWithinMoments)
{
    const QString record = DeepRecord();
    CImportScanDataThread::SetMinimumImportMs(kLongImportMs);
    CDataScanWidget* page = StartImport(QString(record));
    QElapsedTimer clock;
    clock.start();
    page->slotStopScan(false);
    EXPECT_EQ(WaitForCode(kStopEndsWithinMs), kDataScanResults);
    CImportScanDataThread::SetMinimumImportMs(CImportScanDataThread::kMinimumImportMs);
    EXPECT_LT(clock.elapsed(), kStopEndsWithinMs) << "the import ran out rather than stopped";
}

// A record of many files takes the engine a while to file; the page is left
// in the middle and its trees go only after the import thread has ended.
TEST_F(CDataScanWidgetTest, LeavingInTheMiddleOfALargeImport)
{
    const QString record = DeepRecord();
    std::ifstream in(record.toStdString(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    NORV::tagScanRecord content;
    ASSERT_EQ(NORV::CDRScanRecordReader::Read(NORV::ByteSpan(bytes), content), NORV::eScanRecordCheck::Ok);
    const size_t original = content.files.size();
    ASSERT_GT(original, 1u);
    while (content.files.size() < 20000) {
        NORV::tagScanRecordFile copy = content.files[1 + content.files.size() % (original - 1)];
        copy.id = content.files.size();
        content.files.push_back(copy);
    }
    const std::string large = s_folder->File("large.tvr");
    std::string error;
    ASSERT_TRUE(NORV::CDRScanRecordWriter::WriteFile(large, NORV::CDRScanRecordWriter::Encode(content), error))
        << error;

    // Left at several moments, so some leave falls while the engine fills the trees.
    CDataScanWidget* page = StartImport(QString::fromStdString(large));
    // Left once the engine has begun to fill the trees (their counters are
    // atomic), so the import thread is still writing into them.
    QTreeItemModelEx* pathTree = page->GetPathTree();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pathTree->GetFolderItems() > 0 || pathTree->GetFileItems() > 0; }, kLargeImportMs))
        << "the import never began to fill the trees";
    QElapsedTimer clock;
    clock.start();
    page->Uninitialize(true);
    // Only a guard against a wait that never ends: the import runs to its
    // end first, which takes its time on a busy machine under the sanitizers.
    EXPECT_LT(clock.elapsed(), kLargeImportMs);
    EXPECT_EQ(page->GetPathTree(), nullptr);
    QTest::qWait(20);
    EXPECT_TRUE(m_spy->isEmpty()) << "a page that was left reports nothing";
}

TEST_F(CDataScanWidgetTest, DamagedRecordIsReportedBeforeTheEmptyResult)
{
    const QString record = DeepRecord();
    std::ifstream in(record.toStdString(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = s_folder->Write("truncated.tvr", bytes.substr(0, bytes.size() / 2));

    QString shown;
    bool codeBeforeDialog = false;
    CDataScanWidget* page = StartImport(QString::fromStdString(truncated));
    QObject::connect(page, &CDataScanWidget::signalDataScanReturn, [&] { codeBeforeDialog = shown.isEmpty(); });
    OnModalDialog([&](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) shown += label->text();
        dialog->done(1);
    });
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    EXPECT_TRUE(shown.contains(QString::fromUtf8("扫描记录"))) << shown.toStdString();
    EXPECT_FALSE(codeBeforeDialog);
    EXPECT_EQ(CountsOf(*page).path, 0u);
}

// A record whose contents are damaged fails in every run: one in the record
// folder is set aside under a name no run offers, and one the user picked
// elsewhere is the user's file and stays where it is.
TEST_F(CDataScanWidgetTest, ADamagedRecordInTheRecordFolderIsSetAside)
{
    const QString record = DeepRecord();
    std::ifstream in(record.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct tagCase {
        const char* why;
        QString folder;
        bool setAside;
    };
    const tagCase kCases[] = {
        {"in the record folder", GetScanRecordPath(), true},
        {"picked elsewhere", QString::fromStdString(s_folder->File("")), false},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const QString path = c.folder + OwnDriveName().chopped(1) + "-2026-03-01 at-10-20-30-c.tvr";
        const QString aside = path + ".damaged";
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray::fromStdString(bytes.substr(0, bytes.size() / 2)));
        damaged.close();
        StartImport(path);
        OnModalDialog([](QDialog* dialog) { dialog->done(1); });
        ASSERT_EQ(WaitForCode(), kDataScanResults);
        EXPECT_EQ(QFile::exists(path), !c.setAside);
        EXPECT_EQ(QFile::exists(aside), c.setAside);
        QFile::remove(path);
        QFile::remove(aside);
    }
}

// A row that names no drive reads nothing: the page says the drive is gone,
// never that a scan ended, even right after a scan of another drive.
TEST_F(CDataScanWidgetTest, RowThatNamesNoDeviceSaysTheDriveIsGone)
{
    StartScan(kModeDeleted);
    ASSERT_EQ(WaitForCode(), kDataScanResults);
    QListModelCommon empty;
    CDataScanWidget* page = NewPage();
    m_spy = std::make_unique<QSignalSpy>(page, &CDataScanWidget::signalDataScanReturn);
    QString name = "X:";
    page->Initialize(kModeDeleted, nullptr, &empty, 0, 0, kAllTypes, name);
    ASSERT_EQ(WaitForCode(2000), kDataScanDriveGone);
    EXPECT_FALSE(page->IsScanning());
    EXPECT_TRUE(page->GetScanRecordFile().isEmpty());
}

// A drive the engine cannot open again as the disk it listed (here: no
// longer offered when the scan starts) reads nothing: the page says the drive
// is gone, never that a scan ended with no files.
TEST_F(CDataScanWidgetTest, AStartTheEngineRefusesSaysTheDriveIsGone)
{
    const int row = ScanPageDiskRow(m_drives, 0, false);
    ASSERT_GE(row, 0);
    CScopedEnv env;
    env.Set("TOLVAREC_DISK_IMAGES", "");
    CDataScanWidget* page = NewPage();
    m_spy = std::make_unique<QSignalSpy>(page, &CDataScanWidget::signalDataScanReturn);
    QString name = OwnDriveName();
    page->Initialize(kModeDeleted, nullptr, &m_drives, row, 0, kAllTypes, name);
    EXPECT_EQ(WaitForCode(), kDataScanDriveGone);
    EXPECT_FALSE(page->IsScanning());
    EXPECT_FALSE(page->RefusedSilentDrive()) << "a drive no longer offered is told as one that stopped answering";
}

// A disk that stops answering right after it was listed: the start's look
// at it is given up, or its read of the volume is left once it waited the
// no-answer bound, and the start is refused. The page tells a disk that did
// not answer (its drives are listed again), not a drive gone, and never a
// scan that found nothing.
TEST_F(CDataScanWidgetTest, AStartWhoseDiskStoppedAnsweringSaysItDidNotAnswer)
{
    // clang-format off
    const struct {
        const char* name;
        uint64_t from;  // the disk stops at the first read of [from, to), or at once when from >= to
        uint64_t to;
    } kCases[] = {
        {"the start's look at the disk",   1,               0},
        {"the start's read of the volume", kPartitionStart, kPartitionStart + 512},
    };
    // clang-format on
    CFailingFuseFile file(s_disk->path);
    if (file.Path().empty()) GTEST_SKIP() << file.Why();
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "no loop devices here";
    CAttachedLoop loop(file.Path(), CAttachedLoop::eReads::kDirect);
    ASSERT_FALSE(loop.Node().empty()) << "no loop device over the FUSE file";
    // Longer than the engine's own look at the disk (2 s), which refuses first.
    const CScopedNoAnswerBound bound(std::chrono::seconds(4));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int row = ScanPageDiskRow(m_drives, 0, false, loop.Node());
        ASSERT_GE(row, 0);
        ASSERT_TRUE(DropCachedPages(file.Path(), loop.Node()));
        file.StopAt(c.from, c.to);
        CCaseLog log;
        ASSERT_TRUE(log.Opened());
        CDataScanWidget* page = NewPage();
        m_spy = std::make_unique<QSignalSpy>(page, &CDataScanWidget::signalDataScanReturn);
        QString name = OwnDriveName();
        page->Initialize(kModeDeleted, nullptr, &m_drives, row, 0, kAllTypes, name);
        const int code = WaitForCode();
        const bool stopped = file.Stopped();
        file.AnswerAgain();
        EXPECT_TRUE(stopped) << "the start never asked the disk";
        EXPECT_EQ(code, kDataScanDriveGone);
        EXPECT_FALSE(page->IsScanning());
        EXPECT_TRUE(page->RefusedSilentDrive()) << "a disk that did not answer is told as gone";
        const std::string logged = log.Text();
        const std::string line = loop.Node() + " did not answer as its scan started";
        EXPECT_NE(logged.find(line), std::string::npos) << logged;
        EXPECT_EQ(logged.find(line), logged.rfind(line)) << "logged more than once: " << logged;
        page->Uninitialize(true);
        GetScanDrive()->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
    }
}

}  // namespace
