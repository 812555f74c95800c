// One recovery: walks the ticked items of a result tree (or the ticked rows
// of the result list), writes each file's candidate streams under the
// destination and records one outcome per file in the page's progress record.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRRecordCheck.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/CDRSourceCheck.h"
#include "ProductAdapter/DRBlockCopy.h"
#include "ProductAdapter/DRRecoverRecords.h"

namespace NORV {

class CDRProductAdapter;
class IDRFileHandle;
class IDRFileStream;

class CDRRecoveryWriter {
public:
    // How copying one stream ended. A damaged copy was written whole but
    // holds zeros in place of data that could not be read, or the stream
    // held less than the file. A full destination is a failed write that
    // the user can do something about. An unreadable copy holds not one byte
    // that could be read; a changed source no longer holds what the scan
    // found (its volume's mark or serial, the content signature a carved
    // file was found by, or, once either was seen gone, any data but zeros);
    // a lost source stopped answering (disconnected) while the copy was read.
    enum class eCopy {
        kDone,
        kDamaged,
        kReadFailed,
        kWriteFailed,
        kDestinationFull,
        kStopped,
        kUnreadable,
        kSourceChanged,
        kSourceLost
    };

    CDRRecoveryWriter(CDRProductAdapter& adapter, CDRRecoveryDestination destination, tagCALLFUNCTIONPARA selection,
                      const tagTreeListInfo& views, tagRecoverProgessInfo* progress, const std::atomic<bool>* stop,
                      const std::atomic<bool>* pause = nullptr);

    // The destination folder's path text, ending with "/".
    const std::string& DestinationRoot() const { return m_destination.Root(); }

    // Refuses the destination for the reason given: the walk then writes
    // nothing and gives every ticked file the outcome given.
    void RefuseDestination(const std::string& reason, int32_t outcome);

    // 0; -1 for missing input (no progress record, item, tree or item data)
    // or a destination that cannot be used, every ticked file then counted
    // as not written.
    int RecoverTree(void* rootItem);
    // 0; -1 without a result list or with a destination that cannot be used.
    int RecoverList();

    // Copies the first `bytes` of the stream into fd in blocks (all of them
    // up to 4 MiB, else 1 MiB), advancing bytesDone by their share of
    // `candidates`.
    eCopy CopyStream(int fd, IDRFileStream* stream, unsigned long long bytes, int candidates);

private:
    // A file whose copies held nothing but zeros, told once the source is judged.
    struct tagZeroCopy {
        CDRRefPtr<IDRFileInfo> record;
        std::string folderRel;
        std::vector<std::string> names;  // its copies in that folder
        std::string shownName;
        int32_t outcome;
        unsigned long long bytesBefore;
    };

    // The copies kept of one file and the entry that tells it.
    struct tagKeptFile {
        std::vector<std::string> names;
        uint32_t entry;
    };

    struct tagFolder {
        void* item;
        std::string relPath;
        bool inLongPath;
        bool made = true;   // false when its folder could not be made: its files fail
        bool lost = false;  // not made because a folder on its way is gone
    };

    // Whether a stop was asked for; waits here first while paused.
    bool Stopped() const;
    // Whether files can be made in the destination; logs when not.
    bool DestinationUsable() const;
    int RecoverItemFiles(ITreeCtrl* tree, void* item, const tagFolder& folder);
    void QueueChildren(ITreeCtrl* tree, const tagFolder& parent, std::vector<tagFolder>& stack);
    // Gathers the ticked files that a ticked view (the desktop, the recycle
    // bin's former folders) lists below the root: each is written there,
    // once, and not again where it lies, as the selection counts it once.
    void GatherViewedFiles(ITreeCtrl* tree, void* rootItem, int treeType);
    // Whether the file is written from this folder's list (a view's or not).
    bool WrittenHere(int64_t id, bool inView);
    // Made on first use; none when it cannot be made.
    std::optional<std::string> LongPathFolder();
    bool TooDeep(const std::string& relPath) const;
    // Writes every candidate of the record into the folder; its outcome.
    // Without a folder no file is created and the outcome is a failure, or
    // the destination's loss when `lost` says a folder on its way is gone. A
    // copy not written whole is removed: no partial file keeps a real name.
    int32_t RecoverRecord(IDRFileInfo* record, const std::optional<std::string>& folderRel, bool lost = false);
    // Copies one candidate into its new file and removes a file that was
    // not written whole, holds nothing read or no longer the file the scan
    // found; its outcome.
    int32_t WriteCandidate(int folderFd, int fd, const std::string& writtenAs, IDRFileStream* stream,
                           IDRFileHandle* device, IDRFileInfo* record, int candidates);
    // Copies one candidate of the record and tells whether the copy is whole
    // and sound: the stream's damage count and the device's unreadable
    // sectors must not grow while it is read. Logs what went wrong.
    eCopy CopyCandidate(int fd, IDRFileStream* stream, IDRFileHandle* device, IDRFileInfo* record, int candidates,
                        const std::string& writtenAs);
    // The outcome of a file for which no file was made in the folder (-1 for
    // none) of the relative path (none when it was not made).
    int32_t NotWritten(int folderFd, const std::optional<std::string>& folderRel) const;
    // Tells the file's outcome; the index of the entry that tells it, which
    // is past the entries when they are full (or missing).
    uint32_t RecordOutcome(IDRFileInfo* record, const std::string& shownName, int32_t outcome,
                           unsigned long long bytesBefore);
    // Keeps where the copies told by the entry lie, to be looked at again at the end.
    void RememberKept(const std::string& folderRel, std::vector<std::string> names, uint32_t entry);
    // Tells the files that were written but are gone from the destination
    // now (a folder removed meanwhile): they are not on disk to be counted.
    void CheckKeptFiles();
    // The end of a walk, stopped or not: zero copies are told and the
    // folders left empty removed.
    void FinishWalk();
    // Tells the files whose copies held nothing but zeros: once the source
    // is found changed they are wiped data and removed, else they are kept.
    void SettleZeroCopies();
    // The folder of a list row's path, made when missing; none when it
    // cannot be made, `lost` then telling whether a folder on its way is gone.
    std::optional<std::string> ListRowFolder(const std::string& pathText, bool& lost);

    CDRProductAdapter& m_adapter;
    CDRRecoveryDestination m_destination;
    tagCALLFUNCTIONPARA m_selection;
    tagTreeListInfo m_views;
    tagRecoverProgessInfo* m_progress;
    const std::atomic<bool>* m_stop;
    const std::atomic<bool>* m_pause;
    std::string m_refusal;  // why the destination is not used, when it was refused
    int32_t m_refusalOutcome = kOutcomeFailure;
    std::string m_longPathRel;
    std::unordered_map<std::string, std::string> m_listFolders;
    CDRSourceCheck m_sourceCheck;
    CDRRecordCheck m_recordCheck;
    std::vector<unsigned char> m_block;
    tagCopiedBytes m_copied;  // what the last copy wrote
    std::vector<tagZeroCopy> m_zeroCopies;
    std::unordered_set<int64_t> m_viewed;                    // ticked files a ticked view lists
    std::unordered_set<int64_t> m_viewWritten;               // of those, the ones written
    std::map<std::string, std::vector<tagKeptFile>> m_kept;  // by folder
};

}  // namespace NORV
