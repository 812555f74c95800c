// Records of the recovery and of the file details: the recovery task's
// parameter record, the results page's progress record with its outcome
// blocks, and the detail record of one file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ProductAdapter/DRAdapterRecords.h"
#include "ProductAdapter/DRPageRecords.h"

// One file's outcome in a recovery progress record; allocated by the
// recovery as one byte array (header, then the terminated UTF-8 name).
struct tagRecoverEntry {
    int32_t result;      // 0 success, else a failure (kOutcome... below)
    int32_t nameLength;  // including the terminator
    uint64_t size;       // bytes
    uint64_t extension;  // packed extension id, 0 without one
    char name[1];
};

// The page's record of a running recovery. The page allocates the entry
// array and sets the capacity; the recovery fills an entry, then advances the
// next index (release), so a page that reads the index (acquire) sees every
// entry below it whole. The current name is read and written under its lock.
struct tagRecoverProgessInfo {
    tagRecoverEntry** entries = nullptr;
    uint32_t capacity = 0;
    std::atomic<uint32_t> nextIndex{0};
    uint64_t unused = 0;
    std::atomic<uint64_t> bytesDone{0};
    std::atomic<uint64_t> currentFileSize{0};
    char currentName[1024] = {};
    std::mutex nameLock;
    // Entries (by index) of files that were written but had gone from the
    // destination when the recovery ended or stopped (a folder removed
    // meanwhile); filled before the task ends, read once it has.
    std::vector<uint32_t> lostEntries;
    // The destination's last folder is the recovery's own (the page's dated
    // folder): made new, never one that was there.
    bool ownFolder = false;

    // At most 1023 bytes of the name, terminated.
    void SetCurrentName(const char* text, size_t length)
    {
        std::lock_guard<std::mutex> hold(nameLock);
        std::memset(currentName, 0, sizeof(currentName));
        if (text) std::memcpy(currentName, text, length < sizeof(currentName) - 1 ? length : sizeof(currentName) - 1);
    }
    std::string GetCurrentName()
    {
        std::lock_guard<std::mutex> hold(nameLock);
        return std::string(currentName, strnlen(currentName, sizeof(currentName)));
    }
    // The path of the folder the recovery made its own; read under the lock,
    // as a page whose stop did not wait may read it while the task runs on.
    void SetFolderMade(const std::string& path)
    {
        std::lock_guard<std::mutex> hold(nameLock);
        folderMade = path;
    }
    std::string GetFolderMade()
    {
        std::lock_guard<std::mutex> hold(nameLock);
        return folderMade;
    }

private:
    std::string folderMade;
};

namespace NORV {

// Parameter record of the recovery task; the page's copy lives on its stack
// until StartTask returns.
struct tagSTARTRECOVERPARA {
    std::string folder;  // the destination folder, UTF-8
    tagCALLFUNCTIONPARA selection;
    tagTreeListInfo views;
    std::string text2;
    tagRecoverProgessInfo* progress = nullptr;
    unsigned long long counters[4] = {0, 0, 0, 0};  // total bytes, largest (twice), file count
    // One file alone (its record's id), written into the folder itself: the
    // preview's copy, run as any recovery is.
    std::optional<unsigned long long> singleFile;
};

// Outcome block: outcome, name length + 1, size, packed extension id, name
// (the name the file was written under, else the record's own).
// The page shows every outcome but success as a failure; the failures tell
// a file that was not written whole from a copy that was written but holds
// zeros or ends early because its data could not all be read, and say why
// nothing was kept.
inline constexpr size_t kOutcomeHeaderBytes = 24;
inline constexpr int32_t kOutcomeSuccess = 0;
inline constexpr int32_t kOutcomeFailure = -1;          // not written (no file, no stream, a failed write)
inline constexpr int32_t kOutcomeDamaged = -2;          // written, but damaged or short
inline constexpr int32_t kOutcomeDestinationFull = -3;  // not written: the destination took no more
inline constexpr int32_t kOutcomeDestinationLost = -4;  // not written: the destination folder was removed meanwhile
inline constexpr int32_t kOutcomeSourceChanged = -5;    // not kept: the source no longer holds what the scan saw
inline constexpr int32_t kOutcomeUnreadable = -6;       // not kept: none of its bytes could be read
inline constexpr int32_t kOutcomeOnScannedDrive = -7;   // not written: the destination lies on the scanned drive
inline constexpr int32_t kOutcomeSourceLost = -8;       // not kept: the source disk went while it was read
inline constexpr int32_t kOutcomeDataZeroed = -9;       // not kept: its data reads as zeros (discarded or wiped)
inline constexpr int32_t kOutcomeHeadZeroed = -10;      // written, but its head reads as zeros where its tag must be
inline constexpr int32_t kOutcomeSourceSilent = -11;    // not kept: the source disk stopped answering while it was read
inline constexpr int32_t kOutcomeOverwritten = -12;     // written, but a deleted file's clusters are in use again

// What the destination check answers besides 0 (another drive) and 1 (the
// scanned drive): the scanned drive no longer answers, so no destination is
// to blame; or whether the destination lies on the scanned drive cannot be
// told (a loop device that does not tell its file, a path nothing is known
// of), and it is refused all the same.
inline constexpr int kSavePathSourceGone = 2;
inline constexpr int kSavePathCannotTell = 3;

}  // namespace NORV

// What IsSavePathValid could report; it writes nothing.
struct tagPathValidInfo {
    int32_t reason = 0;
};
