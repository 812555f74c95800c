#include "ProductAdapter/DRCopyJudgement.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRZeroedCopy.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

// Sectors hold at least this many bytes.
constexpr unsigned long long kMinSectorBytes = 512;

bool ReadToTheEnd(eCopy end) { return end == eCopy::kDone || end == eCopy::kUnreadableRange; }

// How much an outcome weighs among a file's copies: the heaviest tells the file.
enum class eWeight { kSound, kKept, kNotKept, kDestinationFull, kDestinationLost };

// One row per way a copy comes out, in the order of eCopy: the block loop's
// end that reads as it, the outcome the file's row tells and its weight,
// whether the copy keeps the file's name, what the log says of a copy that
// came out so (the log tells a damaged copy by what it saw, these words
// tell it without) and, for a way no copy is begun, why (null: the
// refusal's detail alone says it).
struct tagCopyRow {
    eCopy copy;
    std::optional<eBlockCopy> blockEnd;
    int32_t outcome;
    eWeight weight;
    bool kept;
    const char* problem;
    const char* refusal = nullptr;
};

// clang-format off
constexpr tagCopyRow kCopyRows[] = {
    {eCopy::kDone, eBlockCopy::kDone, kOutcomeSuccess, eWeight::kSound, true, ""},
    {eCopy::kDamaged, std::nullopt, kOutcomeDamaged, eWeight::kKept, true, "is damaged: some of its data could not be read or found"},
    {eCopy::kHeadZeroed, std::nullopt, kOutcomeHeadZeroed, eWeight::kKept, true, "is damaged: its first sector reads as zeros where its format's signature must stand"},
    {eCopy::kOverwritten, std::nullopt, kOutcomeOverwritten, eWeight::kKept, true, "may be overwritten: clusters of the deleted file are in use by a live file now"},
    {eCopy::kUnreadableRange, eBlockCopy::kReadFailed, kOutcomeDamaged, eWeight::kKept, true, "is short: its data could not be read to the end"},
    {eCopy::kWriteFailed, eBlockCopy::kWriteFailed, kOutcomeFailure, eWeight::kNotKept, false, "was not written whole: the destination took no more"},
    {eCopy::kDestinationFull, eBlockCopy::kDestinationFull, kOutcomeDestinationFull, eWeight::kDestinationFull, false, "was not written whole: the destination is full"},
    {eCopy::kDestinationLost, std::nullopt, kOutcomeDestinationLost, eWeight::kDestinationLost, false, "is lost: the destination folder was removed during the recovery"},
    {eCopy::kStopped, eBlockCopy::kStopped, kOutcomeFailure, eWeight::kNotKept, false, "was not written whole: the recovery was stopped"},
    {eCopy::kUnreadable, std::nullopt, kOutcomeUnreadable, eWeight::kNotKept, false, "was not kept: none of its data could be read"},
    {eCopy::kSourceChanged, std::nullopt, kOutcomeSourceChanged, eWeight::kNotKept, false, "was not kept: the source changed since the scan and no longer holds the data the scan found"},
    {eCopy::kSourceLost, std::nullopt, kOutcomeSourceLost, eWeight::kNotKept, false, "was not kept: the source disk was disconnected while it was read", "the source disk was disconnected"},
    {eCopy::kSourceSilent, std::nullopt, kOutcomeSourceSilent, eWeight::kNotKept, false, "was not kept: the source disk stopped answering while it was read", "the source disk stopped answering"},
    {eCopy::kNoData, std::nullopt, kOutcomeFailure, eWeight::kNotKept, false, "was not written: its file system offers no data for it", "its file system offers no data for it"},
    {eCopy::kOnScannedDrive, std::nullopt, kOutcomeOnScannedDrive, eWeight::kNotKept, false, "was not written: the destination lies on the drive being recovered", "it lies on the drive being recovered, or on none that can be told apart from it"},
    {eCopy::kZeroed, std::nullopt, kOutcomeDataZeroed, eWeight::kNotKept, false, "was not kept: its data reads as nothing but zeros, its blocks discarded or wiped"},
};
// clang-format on

constexpr bool RowsInOrder()
{
    for (size_t i = 0; i < std::size(kCopyRows); ++i)
        if (static_cast<size_t>(kCopyRows[i].copy) != i) return false;
    return std::size(kCopyRows) == static_cast<size_t>(eCopy::kZeroed) + 1;
}
static_assert(RowsInOrder(), "one row per eCopy, in its order");

// Rows of one outcome tell a file alike.
constexpr bool OutcomesAgree()
{
    for (const tagCopyRow& a : kCopyRows)
        for (const tagCopyRow& b : kCopyRows)
            if (a.outcome == b.outcome && (a.weight != b.weight || a.kept != b.kept)) return false;
    return true;
}
static_assert(OutcomesAgree(), "rows of one outcome weigh alike and keep alike");

const tagCopyRow& RowOf(eCopy copy) { return kCopyRows[static_cast<size_t>(copy)]; }

// A code no row tells weighs as a copy not kept.
eWeight WeightOf(int32_t outcome)
{
    const auto row = std::find_if(std::begin(kCopyRows), std::end(kCopyRows),
                                  [outcome](const tagCopyRow& r) { return r.outcome == outcome; });
    return row != std::end(kCopyRows) ? row->weight : eWeight::kNotKept;
}

// Whether not one byte of the copy could be read: each unreadable sector is
// at least 512 bytes of zeros in it.
bool NothingRead(const tagCopiedBytes& copied, const tagCopyEvidence& evidence)
{
    const tagReadDamage& damage = evidence.damage;
    const unsigned long long zeroed =
        std::max(damage.damagedBytes, damage.unreadableSectors > copied.count / kMinSectorBytes
                                          ? copied.count
                                          : damage.unreadableSectors * kMinSectorBytes);
    return evidence.fileBytes > 0 && zeroed >= copied.count;
}

bool Damaged(const tagCopyEvidence& evidence)
{
    return evidence.offeredBytes < evidence.fileBytes || evidence.damage.damagedBytes > 0 ||
           evidence.damage.unreadableSectors > 0;
}

}  // namespace

tagReadDamage ReadDamageOf(IDRFileStream* stream, IDRFileHandle* device)
{
    return {DamagedBytes(stream), UnreadableSectors(device)};
}

eCopy JudgeCopy(eCopy end, const tagCopiedBytes& copied, const tagCopyEvidence& evidence, const std::string& name,
                const std::function<bool()>& matchesScan)
{
    if (!ReadToTheEnd(end)) return end;
    // What was read after the disk went are zeros in place of the file.
    if (evidence.sourceLoss != eSourceLoss::None) return LostSourceCopy(evidence.sourceLoss);
    if (NothingRead(copied, evidence)) return eCopy::kUnreadable;
    if (HoldsNothing(copied, evidence.fileBytes)) return eCopy::kZeroed;
    if (end == eCopy::kUnreadableRange) return eCopy::kUnreadableRange;
    if (Damaged(evidence)) return eCopy::kDamaged;
    if (matchesScan && !matchesScan()) return eCopy::kSourceChanged;
    if (evidence.dataReused) return eCopy::kOverwritten;
    return HeadZeroed(copied, name) ? eCopy::kHeadZeroed : eCopy::kDone;
}

eSourceLoss SourceLossOf(IDRFileHandle* device)
{
    if (!device || !device->IsSourceGone()) return eSourceLoss::None;
    // A device gone for no cause it keeps went for good.
    const eSourceLoss cause = device->GoneCause();
    return cause == eSourceLoss::None ? eSourceLoss::Disconnected : cause;
}

eCopy LostSourceCopy(eSourceLoss cause)
{
    return cause == eSourceLoss::StoppedAnswering ? eCopy::kSourceSilent : eCopy::kSourceLost;
}

std::string RefusalWhy(eCopy refusal, const std::string& detail)
{
    const char* why = RowOf(refusal).refusal;
    if (!why) return detail;
    return detail.empty() ? std::string(why) : std::string(why) + " " + detail;
}

eCopy CopyOf(eBlockCopy end)
{
    const auto row = std::find_if(std::begin(kCopyRows), std::end(kCopyRows),
                                  [end](const tagCopyRow& r) { return r.blockEnd == end; });
    return row != std::end(kCopyRows) ? row->copy : eCopy::kWriteFailed;
}

int32_t CopyOutcome(eCopy copy) { return RowOf(copy).outcome; }

bool CopyKept(eCopy copy) { return RowOf(copy).kept; }

bool OutcomeKept(int32_t outcome)
{
    return std::any_of(std::begin(kCopyRows), std::end(kCopyRows),
                       [outcome](const tagCopyRow& r) { return r.outcome == outcome && r.kept; });
}

int32_t WorseOutcome(int32_t a, int32_t b) { return WeightOf(a) >= WeightOf(b) ? a : b; }

std::string OutcomeWords(int32_t outcome)
{
    std::string words;
    for (const tagCopyRow& row : kCopyRows)
        if (row.outcome == outcome) words += (words.empty() ? "" : "; or ") + std::string(row.problem);
    return words.empty() ? "was not written: its outcome " + std::to_string(outcome) + " is not known" : words;
}

std::string CopyProblem(eCopy copy, const tagCopyEvidence& evidence)
{
    if (copy != eCopy::kDamaged) return RowOf(copy).problem;
    const tagReadDamage& damage = evidence.damage;
    if (evidence.offeredBytes < evidence.fileBytes)
        return "is short: its last " + std::to_string(evidence.fileBytes - evidence.offeredBytes) +
               " bytes were not found";
    if (damage.damagedBytes > 0)
        return "is damaged: " + std::to_string(damage.damagedBytes) + " bytes could not be read and are zeros";
    return "is damaged: " + std::to_string(damage.unreadableSectors) +
           " unreadable sectors of the drive are zeros in it";
}

void LogCopyProblem(const std::string& name, const std::string& what)
{
    const std::string line = "recovered file \"" + name + "\" " + what;
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
}

}  // namespace NORV
