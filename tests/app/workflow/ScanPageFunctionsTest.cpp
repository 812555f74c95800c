// The scanning page's free functions: scan types and choose indices, the
// mode pages' choose index, time texts and the remaining time; and the bar
// the page shows for the engine's figures.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <cstdint>
#include <limits>
#include <optional>

#include "CDataScanWidget.h"
#include "EngineProgress.h"
#include "ScanTiming.h"
#include "WorkflowVocabulary.h"

namespace {

// The engine's choose indices (its E_CHOOSE_BUTTON_INDEX), the scan modes the
// page hands it.
constexpr int kIndexDeleted = 0;  // deleted files, removable disk and recycle bin
constexpr int kIndexFormatted = 1;
constexpr int kIndexDeep = 2;
constexpr int kIndexLostPartition = 3;

// Numbers that are neither a recovery mode nor a scan type.
constexpr int kNoSuchMode = kModeWholeDiskRescan + 1;
constexpr int kScanTypeGap = 4;  // between formatted and whole-disk rescan
constexpr int kScanTypePastLast = kScanWholeDiskRescan + 1;
constexpr int kNoScanType = -1;

TEST(ScanPageFunctionsTest, ScanTypeAndChooseIndexPerRecoveryMode)
{
    struct Case {
        int mode;
        int scanType;
        int chooseIndex;
    };
    const Case kCases[] = {
        {kModeNone, kScanQuick, kIndexDeleted},
        {kModeDeleted, kScanQuick, kIndexDeleted},
        {kModeFormatted, kScanFormatted, kIndexFormatted},
        {kModeRemovable, kScanQuick, kIndexDeleted},
        {kModeRecycleBin, kScanQuick, kIndexDeleted},
        {kModeLostPartition, kScanLostPartition, kIndexLostPartition},
        {kModeDeep, kScanDeep, kIndexDeep},
        {kModeWholeDiskRescan, kScanWholeDiskRescan, kIndexDeep},
        {kNoSuchMode, kScanQuick, kIndexDeleted},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(ScanTypeOfMode(c.mode), c.scanType);
        EXPECT_EQ(ChooseIndexOfScanType(ScanTypeOfMode(c.mode)), c.chooseIndex);
    }
}

TEST(ScanPageFunctionsTest, ModelTransButtonIndex)
{
    struct Case {
        int scanType;
        int chooseIndex;
    };
    const Case kCases[] = {
        // clang-format off
        {kScanQuick, kIndexDeleted},
        {kScanDeep, kIndexDeep},
        {kScanLostPartition, kIndexLostPartition},
        {kScanFormatted, kIndexFormatted},
        {kScanTypeGap, kIndexDeleted},
        {kScanWholeDiskRescan, kIndexDeep},
        {kScanTypePastLast, kIndexDeleted},
        {kNoScanType, kIndexDeleted},
        // clang-format on
    };
    for (const Case& c : kCases) EXPECT_EQ(ModelTransButtonIndex(c.scanType), c.chooseIndex) << c.scanType;
}

TEST(ScanPageFunctionsTest, FormatTimestamp)
{
    struct Case {
        unsigned int ms;
        const char* text;
    };
    const Case kCases[] = {
        {0, "00:00:00"},
        {999, "00:00:00"},
        {61000, "00:01:01"},
        {3599999, "00:59:59"},
        {3600000, "01:00:00"},
        {360000000, "100:00:00"},
        {std::numeric_limits<unsigned int>::max(), "1193:02:47"},
    };
    for (const Case& c : kCases) EXPECT_EQ(FormatTimestamp(c.ms).toStdString(), c.text) << c.ms;
}

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();

// The figures of a running scan's progress, a damaged disk's included, and
// what the page makes of them: the time left, and the bar after a bar at
// kBarBefore.
constexpr int kBarBefore = 40;
struct tagFiguresCase {
    const char* why;
    uint32_t elapsed;
    uint64_t total;
    uint64_t left;
    uint32_t leftMs;
    int bar;
    // The engine's done count, where a row gives one other than total − left.
    std::optional<uint64_t> done = {};
};
const tagFiguresCase kFiguresCases[] = {
    {"nothing done yet", 5000, 100, 100, 0, kBarBefore},
    {"left above total", 5000, 100, 200, 0, kBarBefore},
    {"total of 0", 5000, 0, 0, 0, kBarBefore},
    {"half done", 60000, 100, 50, 60000, 50},
    {"a quarter done", 60000, 100, 75, 180000, kBarBefore},
    {"one millisecond less than an hour", 3599999, 2, 1, 3599999, 50},
    {"exactly an hour", 3600000, 2, 1, 3600000, 50},
    {"beyond 32 bits clamps", 4000000000u, 1000, 999, kMax32, kBarBefore},
    {"product beyond 64 bits", 4000000000u, kMax64, kMax64 - 1, kMax32, kBarBefore},
    {"product beyond 64 bits, small result", 1000, kMax64, kMax64 / 2, 999, 50},  // 1000 × (n / 2) / (n / 2 + 1)
    {"nothing left of a scan still running", 5000, 100, 0, 0, 99},
    {"one unit left of a huge total", 5000, kMax64, 1, 0, 99},
    {"nothing left of a huge total", 5000, kMax64, 0, 0, 99},
    {"a huge left above the total", 5000, 1000, kMax64, 0, kBarBefore},
    {"left with a total of 0", 5000, 0, 5, 0, kBarBefore},
    {"done past the total", 5000, 10, 1, 555, 90, 20},
    {"done past a huge total", 5000, kMax64, kMax64 - 1, kMax32, kBarBefore, kMax64},
};

// The estimate is the engine's progress carried forward, whatever the remote
// switches say; it never wraps.
TEST(ScanPageFunctionsTest, RemainingTime)
{
    for (const tagFiguresCase& c : kFiguresCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ScanLeftTimeMs(c.elapsed, c.total, c.left), c.leftMs);
    }
}

// The left-time row gives an estimate only once the scan has run three
// seconds and done a hundredth of its work, and says when it is paused.
TEST(ScanPageFunctionsTest, LeftTimeRow)
{
    struct Case {
        const char* why;
        bool paused;
        uint32_t elapsed;
        uint64_t total;
        uint64_t left;
        const char* text;
    };
    const Case kCases[] = {
        {"paused", true, 60000, 100, 50, "预估剩余时间：已暂停"},
        {"nothing done yet", false, 60000, 100, 100, "预估剩余时间：正在估算..."},
        {"too early", false, 2999, 100, 50, "预估剩余时间：正在估算..."},
        {"too little done", false, 60000, 100000, 99001, "预估剩余时间：正在估算..."},
        {"a hundredth done", false, 3000, 100, 99, "预估剩余时间：00:04:57"},
        {"half done", false, 60000, 100, 50, "预估剩余时间：00:01:00"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(LeftTimeRowText(c.paused, c.elapsed, c.total, c.left).toStdString(), c.text);
    }
}

// A running scan's progress; done as the engine derives it unless given.
EngineProgress Running(uint64_t total, uint64_t left, std::optional<uint64_t> done = {})
{
    EngineProgress progress;
    progress.running = true;
    progress.total = total;
    progress.left = left;
    progress.done = done.value_or(total > left ? total - left : 0);
    return progress;
}

int BarValue(const CDataScanWidget& page) { return page.findChild<QProgressBar*>("scanProgress")->value(); }

// The figure of the percentage label; -1 when it shows none.
double LabelPercent(const CDataScanWidget& page)
{
    const QString text = page.findChild<QLabel*>("scanPrecentLabel")->text();
    bool number = false;
    const double percent = text.left(text.size() - 1).toDouble(&number);
    return text.endsWith('%') && number ? percent : -1.0;
}

// A scan's progress as the page polls it: the label beside the bar says the
// bar's own figure at every look, never a finer or older one.
TEST(ScanPageBarTest, TheLabelSaysTheBarsFigureAtEveryStep)
{
    struct tagStep {
        uint64_t total;
        uint64_t left;
        int percent;
    };
    const tagStep kSteps[] = {
        {1000, 1000, 0}, {1000, 996, 0}, {1000, 810, 19}, {1000, 805, 19}, {3, 2, 33}, {1000, 334, 66}, {1000, 1, 99},
    };
    CDataScanWidget page(nullptr);
    for (const tagStep& step : kSteps) {
        SCOPED_TRACE(testing::Message() << step.total - step.left << " of " << step.total);
        page.slotScanProgress(Running(step.total, step.left));
        EXPECT_EQ(BarValue(page), step.percent);
        EXPECT_EQ(LabelPercent(page), BarValue(page));
    }
}

// Counts the paints a widget gets.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The bar paints the moment its figure changes; the label is painted with it,
// never an event loop later, so the screen never shows the step before
// beside the bar's new fill.
TEST(ScanPageBarTest, TheLabelIsPaintedWithTheBar)
{
    CDataScanWidget page(nullptr);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* bar = page.findChild<QProgressBar*>("scanProgress");
    auto* label = page.findChild<QLabel*>("scanPrecentLabel");
    for (const uint64_t left : {75, 40, 11}) {
        SCOPED_TRACE(left);
        QCoreApplication::processEvents();
        CPaintCounter barPaints(bar);
        CPaintCounter labelPaints(label);
        page.slotScanProgress(Running(100, left));
        ASSERT_EQ(barPaints.paints, 1);
        EXPECT_EQ(labelPaints.paints, 1) << "the label still shows the figure before";
    }
}

// Whatever figures a damaged disk gives a running scan, its bar never goes
// back and is not full before the scan has ended.
TEST(ScanPageBarTest, AnyFiguresNeitherSendTheBarBackNorFillIt)
{
    for (const tagFiguresCase& c : kFiguresCases) {
        SCOPED_TRACE(c.why);
        CDataScanWidget page(nullptr);
        page.slotScanProgress(Running(100, 100 - kBarBefore));
        ASSERT_EQ(BarValue(page), kBarBefore);
        page.slotScanProgress(Running(c.total, c.left, c.done));
        EXPECT_EQ(BarValue(page), c.bar);
        EXPECT_EQ(LabelPercent(page), BarValue(page));
    }
}

}  // namespace
