/*
 * Turns a search-box text into the engine's criteria record, or takes a filter record as it is,
 * starts the engine search over the tree and list models, and plays the loading animation while
 * the task is followed. Size and time texts are parsed into byte bounds and packed date bounds;
 * name and format texts go to the engine as UTF-8 held in a caller's buffer. When the task ends,
 * this is passed on as signalSearchDataFinished. Uninitialize, which the destructor also runs,
 * leaves the task and stops the animation.
 */
#include "CSearchAnimationWidget.h"

#include <QMovie>

#include "CEngineTask.h"
#include "EngineResultCalls.h"
#include "LoadingAnimation.h"
#include "Log4z.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "SearchKinds.h"

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr uint64_t kGiB = 1024 * kMiB;

// Substrings looked for in the two sides of a preset text, with the byte bounds the preset stands
// for.
struct tagSizeRule {
    const char* lower;
    const char* upper;
    uint64_t smallestBytes;
    uint64_t largestBytes;
};
// The size presets' texts; the first rule whose parts hold both units applies.
const tagSizeRule kSizeRules[] = {
    {"0", "KB", 0, 100 * kKiB},
    {"KB", "MB", 100 * kKiB, 10 * kMiB},
    {"MB", "MB", 10 * kMiB, 100 * kMiB},
    {"MB", "GB", 100 * kMiB, kGiB},
};

// A date bound as the engine reads it: the year above the packed month and day.
uint64_t PackedBound(int year, int month, int day)
{
    // The day takes bits 22 to 27 and the month bits 28 to 31 of the low word, with the year in
    // the high word; month 3 and day 9 give (3 << 28) | (9 << 22) under the year.
    const uint32_t word = (static_cast<uint32_t>(day & 63) << 22) | (static_cast<uint32_t>(month & 15) << 28);
    return (static_cast<uint64_t>(static_cast<uint32_t>(year)) << 32) | word;
}

// "year.month.day" as a bound, the day moved by dayShift; 0 when not three numbers.
uint64_t DateBound(const QString& text, int dayShift)
{
    const QStringList parts = text.split('.', Qt::KeepEmptyParts);
    // A text such as "a.b", or one with a part that is not a number, gives 0.
    if (parts.size() != 3) return 0;
    bool yearOk = false, monthOk = false, dayOk = false;
    const int year = parts[0].toInt(&yearOk);
    const int month = parts[1].toInt(&monthOk);
    const int day = parts[2].toInt(&dayOk);
    if (!yearOk || !monthOk || !dayOk) return 0;
    // The shift does not roll over into the next month: day 31 plus one is packed as day 32, which
    // still fits the six-bit field.
    return PackedBound(year, month, day + dayShift);
}

}  // namespace

CSearchAnimationWidget::CSearchAnimationWidget(QWidget* parent) : QWidget(parent)
{
    m_movie = AddLoadingAnimation(this);
}

CSearchAnimationWidget::~CSearchAnimationWidget() { Uninitialize(); }

tagFINDFILES_PARA_EX CSearchAnimationWidget::BuildCriteria(const QString& text, int kind, QByteArray& nameText)
{
    // Zeroed, so an unknown kind gives a record with every switch off.
    tagFINDFILES_PARA_EX criteria{};
    switch (kind) {
    case kSearchKindName:
        nameText = text.toUtf8();
        criteria.name = nameText.constData();
        criteria.nameOn = 1;
        break;
    case kSearchKindSize:
        // Both size switches go on before parsing, so a text that no rule matches keeps the zero
        // bounds.
        criteria.largestOn = 1;
        criteria.smallestOn = 1;
        InnerSearchSize(text, criteria);
        break;
    case kSearchKindTime:
        criteria.startOn = 1;
        criteria.endOn = 1;
        criteria.dateKind = 2;
        InnerSearchDate(text, criteria);
        break;
    case kSearchKindFormat: {
        QString format;
        InnerSearchFormat(text, format);
        nameText = format.toUtf8();
        criteria.name = nameText.constData();
        criteria.nameOn = 1;
        break;
    }
    default: break;
    }
    return criteria;
}

void CSearchAnimationWidget::Initialize(const QString& text, QTreeItemModelEx* tree, QListModelCommon* list, int kind)
{
    QByteArray nameText;
    const tagFINDFILES_PARA_EX criteria = BuildCriteria(text, kind, nameText);
    Log4zFormat(kLog4zDebug, "search kind %d start", kind);
    // nameText stays alive until StartSearch returns, as the name pointer needs.
    StartPolling(EngineLink::StartSearch(criteria, tree, list));
}

void CSearchAnimationWidget::Initialize(const tagFINDFILES_PARA_NEW& criteria, QTreeItemModelEx* tree,
                                        QListModelCommon* list)
{
    Log4zFormat(kLog4zDebug, "filter search start");
    StartPolling(EngineLink::StartSearch(criteria, tree, list));
}

void CSearchAnimationWidget::StartPolling(std::unique_ptr<CEngineTask> search)
{
    m_search = std::move(search);
    // Connected before Follow starts polling, so the task's end reaches slotSearchDataEnded.
    connect(m_search.get(), &CEngineTask::signalEnded, this, &CSearchAnimationWidget::slotSearchDataEnded);
    m_movie->start();
    m_search->Follow(CEngineTask::kFollowPeriodMs);
}

void CSearchAnimationWidget::Uninitialize()
{
    if (m_search) m_search->Leave();
    m_movie->stop();
}

void CSearchAnimationWidget::AskStop()
{
    if (m_search) m_search->Stop();
}

void CSearchAnimationWidget::slotSearchDataEnded()
{
    Log4zFormat(kLog4zDebug, "search end");
    emit signalSearchDataFinished();
}

void CSearchAnimationWidget::InnerSearchSize(const QString& text, tagFINDFILES_PARA_EX& criteria)
{
    if (!text.contains('-')) {
        // "大于1GB": no upper bound, so files above any preset stay in.
        criteria.smallestSize = kGiB;
        criteria.largestOn = 0;
        return;
    }
    const QStringList parts = text.split('-', Qt::KeepEmptyParts);
    // Needs exactly two parts with a non-empty second; "0-" or "a-b-c" leave the bounds untouched.
    if (parts.size() != 2 || parts[1].isEmpty()) return;
    // Order matters because the tests are substring tests: "100KB-10MB" passes the first rule's
    // lower test, since "100KB" holds "0", fails its upper "KB", and then matches the second rule,
    // 100 KiB to 10 MiB.
    for (const tagSizeRule& rule : kSizeRules) {
        if (parts[0].contains(rule.lower, Qt::CaseInsensitive) && parts[1].contains(rule.upper, Qt::CaseInsensitive)) {
            criteria.smallestSize = rule.smallestBytes;
            criteria.largestSize = rule.largestBytes;
            return;
        }
    }
}

void CSearchAnimationWidget::InnerSearchDate(const QString& text, tagFINDFILES_PARA_EX& criteria)
{
    if (!text.contains('-')) return;
    const QStringList parts = text.split('-', Qt::KeepEmptyParts);
    // A lone "-" leaves the bounds as the caller set them.
    if (parts.size() != 2 || (parts[0].isEmpty() && parts[1].isEmpty())) return;
    // One side alone stands for that one day.
    const QString& first = parts[0].isEmpty() ? parts[1] : parts[0];
    const QString& last = parts[1].isEmpty() ? parts[0] : parts[1];
    criteria.startDate = DateBound(first, 0);
    // The day after the end date at 0:00 keeps the whole end date in.
    criteria.endDate = DateBound(last, 1);
}

void CSearchAnimationWidget::InnerSearchFormat(const QString& text, QString& format)
{
    // "jpg" becomes ".jpg"; ".png" stays as it is.
    format = text.startsWith('.') ? text : QString('.') + text;
}
