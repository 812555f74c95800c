// One recovery: walks the ticked items of a result tree (or the ticked rows
// of the result list), writes each file's candidate streams under the
// destination and records one outcome per file in the page's progress record.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "ProductAdapter/CDRSourceCheck.h"
#include "ProductAdapter/DRBlockCopy.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

class CDRProductAdapter;

class CDRRecoveryWriter {
public:
    // How copying one stream ended (DRCopyJudgement.h).
    using eCopy = NORV::eCopy;

    CDRRecoveryWriter(CDRProductAdapter& adapter, CDRRecoveryDestination destination, tagCALLFUNCTIONPARA selection,
                      const tagTreeListInfo& views, tagRecoverProgessInfo* progress, const std::atomic<bool>* stop,
                      const std::atomic<bool>* pause = nullptr);

    // The destination folder's path text, ending with "/".
    const std::string& DestinationRoot() const { return m_destination.Root(); }

    // Refuses the destination for the refusal's row, told more closely by
    // `detail`: the walk then writes nothing and gives every ticked file the
    // row's outcome.
    void RefuseDestination(eCopy refusal, const std::string& detail = std::string());

    // 0; -1 for missing input (no progress record, item, tree or item data)
    // or a destination that cannot be used, every ticked file then counted
    // as not written.
    int RecoverTree(void* rootItem);
    // 0; -1 without a result list or with a destination that cannot be used.
    int RecoverList();
    // The one file of the record id alone, into the destination itself, from
    // the first stream that holds it whole (as the preview read it): 0; -1
    // without such a file or with a destination that cannot be used.
    int RecoverSingle(unsigned long long id);

    // Copies the first `bytes` of the stream into fd in blocks (all of them
    // up to 4 MiB, else 1 MiB), advancing bytesDone by their share of
    // `candidates`.
    eCopy CopyStream(int fd, IDRFileStream* stream, unsigned long long bytes, int candidates);

private:
    // What a file's copies are read from.
    struct tagSource {
        std::vector<CDRRefPtr<IDRFileStream>> candidates;
        CDRRefPtr<IDRFileSystem> fileSystem;
        CDRRefPtr<IDRFileHandle> device;
        std::string change;  // why its volume or its record changed since the scan
    };

    // Why no copy of a file is begun (a row of the copy table), told more
    // closely by `detail`; none without a row.
    struct tagRefusal {
        std::optional<eCopy> refusal;
        std::string detail;
    };

    // What the copies of one file came to.
    struct tagCopies {
        int begun = 0;                      // copies begun under a part name
        int zeroed = 0;                     // of those, copies of nothing but zeros
        bool full = false;                  // a copy could not be begun for want of room
        int32_t outcome = kOutcomeSuccess;  // the worst of the other copies
        std::vector<std::string> kept;      // the names of the copies kept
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
    // the destination's loss when `lost` says a folder on its way is gone.
    // Each copy is written under a part name and named once it is whole and
    // judged: no partial file ever keeps a real name.
    int32_t RecoverRecord(IDRFileInfo* record, const std::optional<std::string>& folderRel, bool lost = false);
    // The record's candidate streams, its device and how it changed since the scan.
    tagSource GatherSource(IDRFileInfo* record);
    // Why nothing is written for the record (a gone disk, a changed volume
    // or record, no data), before any file is made.
    tagRefusal RefusalOf(IDRFileInfo* record, const tagSource& source);
    // Writes, judges and names each candidate in the open folder.
    tagCopies WriteCopies(IDRFileInfo* record, const tagSource& source, int folderFd,
                          const std::optional<std::string>& folderRel);
    // Gives a copy kept (outcome `copy`) its name, added to `kept`; the
    // copy's outcome, or why it could not be named (the part then removed).
    int32_t NameCopy(int folderFd, const std::string& folderRel, const std::string& part, const std::string& name,
                     int32_t copy, std::vector<std::string>& kept);
    // The file's outcome over its copies, told in the progress record.
    int32_t SettleOutcome(IDRFileInfo* record, const tagCopies& copies, int folderFd,
                          const std::optional<std::string>& folderRel, bool lost, unsigned long long bytesBefore);
    // Copies candidate `index` of the source into its part and removes a
    // part that was not written whole, holds nothing read, nothing but zeros
    // or no longer the file the scan found; its outcome. `name` is the
    // file's, for the log.
    int32_t WriteCandidate(int folderFd, int fd, const std::string& part, const std::string& name,
                           const tagSource& source, size_t index, IDRFileInfo* record);
    // Tells the adapter the part being copied into (none: folderFd -1), for a run left meanwhile.
    void TellPartUnderWay(int folderFd, const std::string& part);
    // Copies one candidate of the record and tells whether the copy is whole
    // and sound: the stream's damage count and the device's unreadable
    // sectors must not grow while it is read, and a deleted file's clusters
    // must not be in use by a live file. Logs what went wrong.
    eCopy CopyCandidate(int fd, const tagSource& source, size_t index, IDRFileInfo* record,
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
    // The end of a walk, stopped or not: files gone from the destination
    // are told and the folders left empty removed.
    void FinishWalk();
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
    eCandidateMode m_candidates = eCandidateMode::kAll;  // the streams written of each file
    std::string m_refusal;                               // why the destination is not used, when it was refused
    int32_t m_refusalOutcome = kOutcomeFailure;
    std::string m_longPathRel;
    std::unordered_map<std::string, std::string> m_listFolders;
    CDRSourceCheck m_sourceCheck;
    std::vector<unsigned char> m_block;
    tagCopiedBytes m_copied;                                 // what the last copy wrote
    std::function<void()> m_removePart;                      // of the copy under way, for a write left behind
    std::unordered_set<int64_t> m_viewed;                    // ticked files a ticked view lists
    std::unordered_set<int64_t> m_viewWritten;               // of those, the ones written
    std::map<std::string, std::vector<tagKeptFile>> m_kept;  // by folder
};

}  // namespace NORV
