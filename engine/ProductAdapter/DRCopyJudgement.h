// One judgement of a copy of a file, from what the copy itself saw, for every
// road that writes recovered data: the recovery of checked items and the
// single-file copy (the same task over one file) judge alike, and a file
// reads the same outcome on both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ProductAdapter/DRBlockCopy.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

class IDRFileStream;

// How a copy came out. A damaged copy was written whole but holds zeros in
// place of data that could not be read, or the stream held less than the
// file; one with an unreadable range is kept cut short where a read of its
// data failed; a head-zeroed one holds data but its first sector reads as zeros
// where its format's tag must stand; an overwritten one is of a deleted file
// whose clusters are in use by a live file now, so it may hold that file's
// bytes in place of its own. A full destination is a failed write
// that the user can do something about; a lost one is a copy whose folder
// was removed during the recovery. An unreadable copy holds not one byte
// that could be read; a changed source no longer holds what the scan found;
// a lost source went or stopped answering while the copy was read; a zeroed
// copy holds nothing but zeros. No copy of a file is begun when its file
// system offers no data for it (no data) or the destination lies on the
// drive being recovered; a lost or changed source refuses it as well.
enum class eCopy {
    kDone,
    kDamaged,
    kHeadZeroed,
    kOverwritten,
    kUnreadableRange,
    kWriteFailed,
    kDestinationFull,
    kDestinationLost,
    kStopped,
    kUnreadable,
    kSourceChanged,
    kSourceLost,
    kSourceSilent,
    kNoData,
    kOnScannedDrive,
    kZeroed
};

// What a stream and its device had read as zeros in place of data so far.
struct tagReadDamage {
    unsigned long long damagedBytes = 0;
    unsigned long long unreadableSectors = 0;
};
tagReadDamage ReadDamageOf(IDRFileStream* stream, IDRFileHandle* device);

// What a copy saw beside its bytes.
struct tagCopyEvidence {
    unsigned long long fileBytes = 0;            // the file's size in its record
    unsigned long long offeredBytes = 0;         // what its stream holds of them
    tagReadDamage damage;                        // read as zeros while the copy read
    eSourceLoss sourceLoss = eSourceLoss::None;  // why its disk reads nothing now (SourceLossOf)
    bool dataReused = false;                     // a deleted file's clusters are in use by a live file now
};

// Judges a copy whose block loop ended as `end` (CopyOf); `matchesScan` is
// asked only of a copy read whole with data in it, whether it still holds
// what the scan found.
eCopy JudgeCopy(eCopy end, const tagCopiedBytes& copied, const tagCopyEvidence& evidence, const std::string& name,
                const std::function<bool()>& matchesScan);

// Why the device reads nothing now (it went or stopped answering); None
// while it is read or without a device.
eSourceLoss SourceLossOf(IDRFileHandle* device);
// How a file reads whose source was lost for this cause (not None): its disk
// went, or stopped answering and may answer again.
eCopy LostSourceCopy(eSourceLoss cause);
// Why no copy of a file is begun, for the log: the row's cause, then `detail`.
std::string RefusalWhy(eCopy refusal, const std::string& detail = std::string());

// How a block loop's end reads as a copy.
eCopy CopyOf(eBlockCopy end);
// The outcome a file's row tells for the copy (kOutcome... of DRRecoverRecords.h).
int32_t CopyOutcome(eCopy copy);
// Whether the copy stays under the file's name: a copy not written whole, or
// holding nothing of the file, must not.
bool CopyKept(eCopy copy);
// Whether a file whose row tells this outcome has a copy under its name.
bool OutcomeKept(int32_t outcome);
// The outcome a file tells over two of its copies: one not written whole
// outweighs a damaged one, and a full or removed destination, which the
// user can mend, any other.
int32_t WorseOutcome(int32_t a, int32_t b);
// Why a copy is not sound, for the log; empty for a sound one.
std::string CopyProblem(eCopy copy, const tagCopyEvidence& evidence);
// What the log says of a file whose row tells this outcome, in the words of
// each way a copy comes out so (a report that has the outcome alone).
std::string OutcomeWords(int32_t outcome);
// Logs a line about a recovered file.
void LogCopyProblem(const std::string& name, const std::string& what);

}  // namespace NORV
