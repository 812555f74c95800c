#include "ProductAdapter/DRCopyJudgement.h"

#include <algorithm>

#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRZeroedCopy.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

// Sectors hold at least this many bytes.
constexpr unsigned long long kMinSectorBytes = 512;

bool ReadToTheEnd(eCopy end) { return end == eCopy::kDone || end == eCopy::kReadFailed; }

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
    if (evidence.sourceGone) return eCopy::kSourceLost;
    if (NothingRead(copied, evidence)) return eCopy::kUnreadable;
    if (HoldsNothing(copied, evidence.fileBytes)) return eCopy::kZeroed;
    if (end == eCopy::kReadFailed) return eCopy::kReadFailed;
    if (Damaged(evidence)) return eCopy::kDamaged;
    if (matchesScan && !matchesScan()) return eCopy::kSourceChanged;
    return HeadZeroed(copied, name) ? eCopy::kHeadZeroed : eCopy::kDone;
}

eCopy CopyOf(eBlockCopy end)
{
    switch (end) {
    case eBlockCopy::kDone: return eCopy::kDone;
    case eBlockCopy::kReadFailed: return eCopy::kReadFailed;
    case eBlockCopy::kDestinationFull: return eCopy::kDestinationFull;
    case eBlockCopy::kStopped: return eCopy::kStopped;
    case eBlockCopy::kWriteFailed: break;
    }
    return eCopy::kWriteFailed;
}

int32_t CopyOutcome(eCopy copy)
{
    switch (copy) {
    case eCopy::kDone: return kOutcomeSuccess;
    case eCopy::kReadFailed:
    case eCopy::kDamaged: return kOutcomeDamaged;
    case eCopy::kHeadZeroed: return kOutcomeHeadZeroed;
    case eCopy::kDestinationFull: return kOutcomeDestinationFull;
    case eCopy::kUnreadable: return kOutcomeUnreadable;
    case eCopy::kSourceChanged: return kOutcomeSourceChanged;
    case eCopy::kSourceLost: return kOutcomeSourceLost;
    case eCopy::kZeroed: return kOutcomeDataZeroed;
    default: return kOutcomeFailure;
    }
}

bool CopyKept(eCopy copy)
{
    return copy == eCopy::kDone || copy == eCopy::kDamaged || copy == eCopy::kHeadZeroed || copy == eCopy::kReadFailed;
}

std::string CopyProblem(eCopy copy, const tagCopyEvidence& evidence)
{
    const tagReadDamage& damage = evidence.damage;
    switch (copy) {
    case eCopy::kDone: return std::string();
    case eCopy::kDestinationFull: return "was not written whole: the destination is full";
    case eCopy::kWriteFailed: return "was not written whole: the destination took no more";
    case eCopy::kStopped: return "was not written whole: the recovery was stopped";
    case eCopy::kUnreadable: return "was not kept: none of its data could be read";
    case eCopy::kSourceChanged:
        return "was not kept: the source changed since the scan and no longer holds the data the scan found";
    case eCopy::kSourceLost: return "was not kept: the source disk was disconnected while it was read";
    case eCopy::kZeroed: return "was not kept: its data reads as nothing but zeros, its blocks discarded or wiped";
    case eCopy::kHeadZeroed:
        return "is damaged: its first sector reads as zeros where its format's signature must stand";
    case eCopy::kReadFailed: return "is short: its data could not be read to the end";
    case eCopy::kDamaged: break;
    }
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
