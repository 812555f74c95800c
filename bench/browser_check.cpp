// The way from a scan's end to a results page the user can use (the rebuild
// of the result trees, their fill and the path tree shown with its root
// listed) against the scan itself; then a check on the root of the scanned
// tree in the result browser: the click (facade propagation, the recount and
// the repaint) against one walk of the tree for its totals, and the change
// signals the tree sent its views.
//
//   browser_check IMAGE     (a disk image, e.g. from make_many_files.sh, or a volume image)
//
// It says how the scan ended and exits with 3 when the scan lost its source,
// as scan_image does; what the scanning page tells in a box of its own goes
// to standard error, and the box is closed, since nobody answers it offscreen.
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "BenchMeasure.h"
#include "CDataScanWidget.h"
#include "CMessageDialog.h"
#include "CViewWidget.h"
#include "ImageDriveRow.h"
#include "ProductAdapter/DRProgressRecords.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// A walk shorter than this is below what the clock tells apart from noise:
// a ratio over it would say nothing.
constexpr double kShortestComparedWalkSeconds = 0.0005;
// The exit status of a run whose scan lost its source, as scan_image's: the
// figures printed are those of a scan cut short.
constexpr int kExitSourceLost = 3;
// How often a box the scanning page opened is looked for.
constexpr int kBoxLookMs = 50;

// The row of the image's first volume in the drive list of a quick scan,
// with or without a partition table, found as the end-to-end tests find it;
// -1 when none.
int VolumeRow(QListModelCommon& rows, const char* image)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    driver->OnChooseButton(kChooseDeleted);
    if (driver->GetDrives(
            &rows, [](void*) { return true; }, nullptr) != 0)
        return -1;
    return ImageDriveRow(*CDataRecoveryScanDriver::Instance(), rows, image, false);
}

bool WaitFor(const std::function<bool()>& reached, int stepMs = 20)
{
    for (int waited = 0; !reached() && waited < 3600000; waited += stepMs) QTest::qWait(stepMs);
    return reached();
}

// Writes what an open message box says to standard error and closes it as
// its OK would.
void AnswerOpenBox()
{
    auto* box = qobject_cast<CMessageDialog*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    QStringList words;
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty()) words << label->text();
    std::fprintf(stderr, "the scanning page said: %s\n", words.join(' ').toUtf8().constData());
    box->done(CMessageDialog::ResultOk);
}

// How the scanning page says its scan ended, in scan_image's words.
const char* EndWords(std::optional<CEngineTask::eEnd> end)
{
    if (!end) return "unknown";
    switch (*end) {
    case CEngineTask::eEnd::Finished: return "complete";
    case CEngineTask::eEnd::Stopped: return "stopped";
    case CEngineTask::eEnd::Replaced: return "replaced";
    case CEngineTask::eEnd::Refused: return "refused";
    case CEngineTask::eEnd::SourceLost: return "source lost";
    }
    return "unknown";
}

// Whether the engine's scan has ended: the progress record then describes
// the rebuild of the result trees.
bool ScanHasEnded()
{
    tagProgessInfo progress{};
    GetScanDrive()->GetProgressInfo(progress);
    return progress.kind == kProgressRebuilding || progress.rebuildTotal != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: browser_check IMAGE\n");
        return 2;
    }
    struct stat image {};
    if (stat(argv[1], &image) != 0) return 2;
    setenv("TOLVAREC_DISK_IMAGES", argv[1], 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QListModelCommon drives;
    const int row = VolumeRow(drives, argv[1]);
    if (row < 0) {
        std::fprintf(stderr,
                     "no volume of %s is listed for a quick scan: it holds no FAT32, exFAT, NTFS or APFS volume the "
                     "engine reads, with or without a partition table\n",
                     argv[1]);
        return 1;
    }
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, &AnswerOpenBox);
    boxes.start(kBoxLookMs);
    CDataScanWidget page(nullptr);
    QSignalSpy codes(&page, &CDataScanWidget::signalDataScanReturn);
    QString name("Z:");
    QElapsedTimer clock;
    clock.start();
    page.Initialize(0, nullptr, &drives, row, 0, 2147483647, name);
    // Polled finely: the way from the scan's end is what is measured.
    constexpr int kFineStepMs = 2;
    if (!WaitFor([&] { return !codes.isEmpty() || ScanHasEnded(); }, kFineStepMs))
        return std::fprintf(stderr, "the scan did not end\n"), 1;
    const qint64 scanEndMs = clock.elapsed();
    if (!WaitFor([&] { return !codes.isEmpty(); }, kFineStepMs)) return std::fprintf(stderr, "no page return\n"), 1;
    const qint64 returnMs = clock.elapsed();
    const std::optional<CEngineTask::eEnd> end = page.ScanEnd();
    std::printf("scan end: %s\n", EndWords(end));
    std::fflush(stdout);
    QTreeItemModelEx* tree = page.GetPathTree();
    std::printf("path tree: %u files\n", tree->GetFileItems());

    CViewWidget view;
    view.SetData(tree, page.GetFileTypeTree(), page.GetDeleteTree());
    view.resize(1100, 700);
    view.show();
    QSignalSpy counters(&view, &CViewWidget::signalCheckStateChange);
    view.Initialize(false, false);
    view.selectedFirst();
    // Reported on showing the tree, on opening the root and when its listing has ended.
    QCheckBox* all = view.findChild<QCheckBox*>();
    if (!WaitFor([&] { return counters.count() >= 3 && all->isEnabled(); }, kFineStepMs))
        return std::fprintf(stderr, "no listing\n"), 1;
    const qint64 usableMs = clock.elapsed();
    std::printf(
        "scan: %.3f s; from its end: trees rebuilt and the page returned %.3f s, the path tree shown and its "
        "root listed %.3f s; ratio to the scan %.2f\n",
        scanEndMs / 1000.0, (returnMs - scanEndMs) / 1000.0, (usableMs - scanEndMs) / 1000.0,
        static_cast<double>(usableMs - scanEndMs) / std::max<qint64>(scanEndMs, 1));
    QSignalSpy treeChanges(tree, &QStandardItemModel::dataChanged);

    // The select-all box clicks the opened root: on, then off.
    const double click = bench::BestSeconds(3,
                                            [&] {
                                                all->click();
                                                QApplication::processEvents();
                                                all->click();
                                                QApplication::processEvents();
                                                return true;
                                            }) /
                         2;
    const int changes = treeChanges.count();
    all->click();
    tagTreeListInfo views;
    views.pPathTree = tree;
    views.pFileTypeTree = page.GetFileTypeTree();
    views.pDeletedTree = page.GetDeleteTree();
    unsigned long long checked = 0;
    const double walk = bench::BestSeconds(3, [&] {
        unsigned long long largest = 0, total = 0, maximum = 0;
        unsigned int count = 0;
        NORV::GetSelectedTotalSize(largest, total, maximum, count, views, kTreePath, 0, 0);
        checked = count;
        return true;
    });
    all->click();
    std::printf("root check of %llu files: %.1f ms a click; one walk for the totals: %.1f ms; ", checked, click * 1000,
                walk * 1000);
    if (walk < kShortestComparedWalkSeconds)
        std::printf("no ratio: the walk is too short to compare with\n");
    else
        std::printf("ratio %.2f\n", click / walk);
    std::printf("change signals of the tree seen by its views during 6 clicks: %d\n", changes);
    view.Uninitialize(true);
    page.Uninitialize(true);
    GetScanDrive()->DeleteAllListItems(&drives, 0, kListTypeFiles);
    return end == CEngineTask::eEnd::SourceLost ? kExitSourceLost : 0;
}
