/*
 * Recovers the ticked files of a tree, of list rows or of one record into a
 * CDRRecoveryDestination. RecoverTree walks the ticked tree items and makes a destination folder
 * for each one, while RecoverList makes a folder for each row's path text. For each file,
 * RecoverRecord gathers its source and refuses a source that is lost, changed or has no data.
 * Otherwise it writes each candidate stream into a part file, gives the part its safe name, and
 * records the outcome in the progress page's entries. Every run ends with FinishWalk, which
 * reports kept files removed meanwhile and then removes folders left empty. The members m_viewed,
 * m_viewWritten, m_kept, m_listFolders and m_longPathRel carry state from one file to the next
 * within a run.
 */
#include "ProductAdapter/CDRRecoveryWriter.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRBlockCopy.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRDestinationChanges.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRSignatureCheck.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "Scaner/IDRFileHandle.h"
#include "blockio/RemovedAtEnd.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

// A stream up to this size is copied as one block of its own size, and a larger one in kBlockBytes
// blocks: a 3 MiB stream is one 3 MiB block, a 10 MiB stream ten 1 MiB blocks.
constexpr unsigned long long kWholeStreamBytes = 4ull * 1024 * 1024;
constexpr unsigned long long kBlockBytes = 1024ull * 1024;
// A destination path this long goes flat into the long-path folder: deeper
// trees would make paths the user's own tools cannot open.
constexpr size_t kMaxPathChars = 1024;
// The list's path column is read into a buffer 4 bytes larger than this, zero-filled, so the text
// stays terminated.
constexpr int kPathTextBytes = 512;
// How often Stopped() looks again while the run is paused.
constexpr std::chrono::milliseconds kPauseWait{10};

// Any tree type other than file type or deleted falls to the path tree.
ITreeCtrl* SelectedTree(tagCALLFUNCTIONPARA selection, const tagTreeListInfo& views)
{
    switch (selection.TreeType()) {
    case kTreeFileType: return views.pFileTypeTree;
    case kTreeDeleted: return views.pDeletedTree;
    default: return views.pPathTree;
    }
}

// The tree type whose folder records the selection's items carry.
int RecordTreeType(tagCALLFUNCTIONPARA selection)
{
    const int selected = selection.TreeType();
    return selected == kTreeDeleted || selected == kTreeFileType ? selected : kTreePath;
}

// The ids of a folder record's ticked files, in the order it lists them:
// taken before any is written, as the list may change meanwhile.
std::vector<int64_t> TickedFileIds(void* itemData, int treeType)
{
    std::vector<int64_t> ids;
    ForCheckedFiles(itemData, treeType, [&ids](unsigned long long id) {
        ids.push_back(static_cast<int64_t>(id));
        return true;
    });
    return ids;
}

// The length is capped at 0xFFFF because GetFileExtName takes an unsigned short, and an unknown
// type is stored as 0, not kInvalidFileTypeId.
unsigned long long PackedExtension(const std::string& name)
{
    const size_t length = std::min<size_t>(name.size(), 0xFFFF);
    const unsigned long long id = GetFileExtName(name.c_str(), static_cast<unsigned short>(length));
    return id == kInvalidFileTypeId ? 0 : id;
}

// One byte array (header, then the terminated name), freed as bytes with delete[].
tagRecoverEntry* MakeOutcomeBlock(int32_t outcome, const std::string& name, unsigned long long size)
{
    // Layout: bytes 0–3 are the outcome, 4–7 the name's length with its terminator (clamped to
    // INT32_MAX), 8–15 the size, 16–23 the extension, then the name at kOutcomeHeaderBytes;
    // "a.jpg" gives a name field of 6. The "()" zero-fills the array.
    const size_t nameBytes = name.size() + 1;
    auto* block = new uint8_t[kOutcomeHeaderBytes + nameBytes]();
    const int32_t nameField = static_cast<int32_t>(std::min<size_t>(nameBytes, INT32_MAX));
    const unsigned long long extension = PackedExtension(name);
    std::memcpy(block, &outcome, 4);
    std::memcpy(block + 4, &nameField, 4);
    std::memcpy(block + 8, &size, 8);
    std::memcpy(block + 16, &extension, 8);
    std::memcpy(block + kOutcomeHeaderBytes, name.c_str(), nameBytes);
    return reinterpret_cast<tagRecoverEntry*>(block);
}

// Logs a copy whose folder was removed during the recovery; its outcome.
int32_t LostWithItsFolder(const std::string& name)
{
    LogCopyProblem(name, CopyProblem(eCopy::kDestinationLost, {}));
    return CopyOutcome(eCopy::kDestinationLost);
}

// A byte-counting run has one file, so handling it drops the remainder to 0. Otherwise one unit is
// taken off, never below 0; a failed compare-exchange reloads `left` and tries again.
void CountFileHandled(tagAdapterRecoverState& state)
{
    if (state.countsBytes) {
        state.unitsLeft = 0;
        return;
    }
    unsigned long long left = state.unitsLeft.load();
    while (left > 0 && !state.unitsLeft.compare_exchange_weak(left, left - 1)) {}
}

// A one-file run's bytes written; its last unit stays until the file is judged.
void CountBytesCopied(tagAdapterRecoverState& state, unsigned long long bytes)
{
    if (!state.countsBytes) return;
    unsigned long long left = state.unitsLeft.load();
    // Takes off at most left − 1, so the last unit waits for CountFileHandled: with 100 left and
    // 250 bytes written, 99 go and 1 stays.
    while (left > 1 && !state.unitsLeft.compare_exchange_weak(left, left - std::min(bytes, left - 1))) {}
}

}  // namespace

// m_copied is built from SignatureHeadBytes(); its head is what CopyMatches compares when a copy
// is judged.
CDRRecoveryWriter::CDRRecoveryWriter(CDRProductAdapter& adapter, CDRRecoveryDestination destination,
                                     tagCALLFUNCTIONPARA selection, const tagTreeListInfo& views,
                                     tagRecoverProgessInfo* progress, const std::atomic<bool>* stop,
                                     const std::atomic<bool>* pause)
    : m_adapter(adapter),
      m_destination(std::move(destination)),
      m_selection(selection),
      m_views(views),
      m_progress(progress),
      m_stop(stop),
      m_pause(pause),
      m_copied(SignatureHeadBytes())
{
}

// Blocks while paused, polling every kPauseWait, and a stop ends the wait at once. A null stop or
// pause pointer counts as neither asked.
bool CDRRecoveryWriter::Stopped() const
{
    const auto stopAsked = [this] { return m_stop && m_stop->load(); };
    while (m_pause && m_pause->load() && !stopAsked()) std::this_thread::sleep_for(kPauseWait);
    return stopAsked();
}

// Returns -1 on missing inputs, an unusable destination or a failed root item; a failed child item
// does not change the result.
int CDRRecoveryWriter::RecoverTree(void* rootItem)
{
    ITreeCtrl* tree = SelectedTree(m_selection, m_views);
    if (!m_progress || !rootItem || !tree || !m_views.pPathTree || !tree->GetItemData(rootItem)) return -1;
    // Without a usable destination every ticked file is still walked, so that
    // each one is counted as not written.
    const bool usable = DestinationUsable();
    int result = usable ? 0 : -1;
    // Collected before any file is written, so WrittenHere already knows every id a viewing record
    // lists.
    GatherViewedFiles(tree, rootItem, RecordTreeType(m_selection));
    // Depth first with an explicit stack: a deep tree cannot exhaust the thread's stack.
    std::vector<tagFolder> stack{{rootItem, std::string(), false}};
    while (!stack.empty() && !Stopped()) {
        // Moved out before pop_back, since the back element is destroyed by it.
        const tagFolder folder = std::move(stack.back());
        stack.pop_back();
        // An item whose data is gone is skipped together with its whole subtree; one that still
        // has data has its children queued even after a failure.
        if (!tree->GetItemData(folder.item) || RecoverItemFiles(tree, folder.item, folder) != 0) {
            if (folder.item == rootItem) result = -1;
            if (!tree->GetItemData(folder.item)) continue;
        }
        QueueChildren(tree, folder, stack);
    }
    FinishWalk();
    return result;
}

int CDRRecoveryWriter::RecoverItemFiles(ITreeCtrl* tree, void* item, const tagFolder& folder)
{
    // An unticked item writes nothing itself, but its ticked children are still queued by the
    // caller.
    if (tree->GetCheck(item) == 0) return 0;
    void* data = tree->GetItemData(item);
    const int treeType = RecordTreeType(m_selection);
    const std::vector<int64_t> ticked = TickedFileIds(data, treeType);
    if (ticked.empty()) return 0;
    const bool inView = ListsViews(data, treeType);
    std::optional<std::string> folderRel;
    // folderRel stays empty when the destination is unusable or this item's folder was not made;
    // an item below the depth limit uses the shared long-path folder, made on first need.
    if (m_destination.Valid() && folder.made) folderRel = folder.inLongPath ? LongPathFolder() : folder.relPath;
    for (size_t i = 0; i < ticked.size() && !Stopped(); ++i) {
        const CDRRefPtr<IDRFileInfo> record =
            CDRRefPtr<IDRFileInfo>::Adopt(m_adapter.GetFileInfo(static_cast<unsigned long long>(ticked[i])));
        // A record that cannot be fetched ends the rest of this folder's files.
        if (!record) break;
        // WrittenHere keeps one id from being written twice when several records list it.
        if (record->IsFolder() == 1 || !WrittenHere(ticked[i], inView)) continue;
        // An unusable destination was logged once by DestinationUsable, so only a folder that
        // could not be made is logged here, for each file.
        if (m_destination.Valid() && !folderRel)
            LogCopyProblem(GetFileName(record.Get()), "was not written: its folder could not be made");
        RecoverRecord(record.Get(), folderRel, folder.lost);
    }
    return 0;
}

// Uses the same ticked-only descent as RecoverTree, so the ids gathered are exactly those the walk
// will meet in viewing records.
void CDRRecoveryWriter::GatherViewedFiles(ITreeCtrl* tree, void* rootItem, int treeType)
{
    // The walk's own way down: ticked children only, with an explicit stack.
    std::vector<void*> pending{rootItem};
    while (!pending.empty()) {
        void* item = pending.back();
        pending.pop_back();
        void* data = tree->GetItemData(item);
        if (!data) continue;
        if (tree->GetCheck(item) != 0 && ListsViews(data, treeType))
            ForCheckedFiles(data, treeType, [this](unsigned long long id) {
                m_viewed.insert(static_cast<int64_t>(id));
                return true;
            });
        for (void* child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
            if (tree->GetCheck(child) != 0) pending.push_back(child);
    }
}

bool CDRRecoveryWriter::WrittenHere(int64_t id, bool inView)
{
    // In a viewing record the first sight of an id writes it and later ones do not; elsewhere only
    // ids no viewing record lists are written. An id in both kinds of record is written once,
    // under the viewing record.
    return inView ? m_viewWritten.insert(id).second : m_viewed.count(id) == 0;
}

void CDRRecoveryWriter::QueueChildren(ITreeCtrl* tree, const tagFolder& parent, std::vector<tagFolder>& stack)
{
    std::vector<tagFolder> children;
    // Once one child crosses the depth limit, longPath stays set for its later siblings too, so
    // they also go into the long-path folder.
    bool longPath = parent.inLongPath;
    for (void* child = tree->GetChildItem(parent.item); child; child = tree->GetNextSiblingItem(child)) {
        if (tree->GetCheck(child) == 0) continue;
        // Without a destination no folder is made; the files are still counted.
        if (longPath || !m_destination.Valid()) {
            children.push_back({child, std::string(), true});
            continue;
        }
        const std::string name = ItemTextWithoutTotal(tree, child);
        // Checked before anything is made, so no folder is created past the limit.
        if (TooDeep(parent.relPath + "/" + name)) {
            longPath = true;
            children.push_back({child, std::string(), true});
            continue;
        }
        // A folder that cannot be made still has its files walked, each then
        // failed, or lost when a folder on its way was removed meanwhile.
        const std::string rel = parent.made ? m_destination.MakeSubFolder(parent.relPath, name) : std::string();
        const bool lost = rel.empty() && (parent.made ? m_destination.Gone(parent.relPath) : parent.lost);
        children.push_back({child, rel, false, !rel.empty(), lost});
    }
    // Pushed in reverse so the first child is popped next and the tree order is kept.
    stack.insert(stack.end(), std::make_move_iterator(children.rbegin()), std::make_move_iterator(children.rend()));
}

bool CDRRecoveryWriter::TooDeep(const std::string& relPath) const
{
    // Example: a Root() of 40 characters plus a relative path of 990 gives 1030, which is at least
    // 1024, so the path is too deep.
    return m_destination.Root().size() + relPath.size() >= kMaxPathChars;
}

// After Refuse, Valid() is false, so every later file takes m_refusalOutcome through NotWritten,
// and DestinationUsable logs m_refusal as the reason.
void CDRRecoveryWriter::RefuseDestination(eCopy refusal, const std::string& detail)
{
    m_destination.Refuse();
    m_refusal = RefusalWhy(refusal, detail);
    m_refusalOutcome = CopyOutcome(refusal);
}

int32_t CDRRecoveryWriter::NotWritten(int folderFd, const std::optional<std::string>& folderRel) const
{
    if (!m_destination.Valid()) return m_refusalOutcome;
    // A removed destination folder, or a removed folder on the file's way, makes the file lost
    // rather than failed.
    const bool lost = m_destination.Lost(folderFd) || (folderRel && m_destination.Gone(*folderRel));
    return CopyOutcome(lost ? eCopy::kDestinationLost : eCopy::kWriteFailed);
}

bool CDRRecoveryWriter::DestinationUsable() const
{
    if (m_destination.Valid()) return true;
    // Logs once per run; the caller still walks every ticked file so that each one is counted as
    // not written.
    const std::string why = m_refusal.empty() ? "it cannot be opened as a folder" : m_refusal;
    const std::string line =
        "the destination folder \"" + m_destination.Root() + "\" is not used (" + why + "): no ticked file is written";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
    return false;
}

std::optional<std::string> CDRRecoveryWriter::LongPathFolder()
{
    // Only a made folder is cached: after a failure m_longPathRel stays empty, and the next call
    // tries to make it again.
    if (m_longPathRel.empty()) m_longPathRel = m_destination.MakeTopFolder(GetNodeLabel(kLabelLongPathFile));
    if (m_longPathRel.empty()) return std::nullopt;
    return m_longPathRel;
}

int32_t CDRRecoveryWriter::RecoverRecord(IDRFileInfo* record, const std::optional<std::string>& folderRel, bool lost)
{
    // Read first, so RecordOutcome can raise the progress to this file's full size however much of
    // it was copied.
    const unsigned long long bytesBefore = m_progress ? m_progress->bytesDone.load() : 0;
    // The page names the file being copied, not the one finished before it.
    if (m_progress) {
        const std::string name = GetFileName(record);
        m_progress->SetCurrentName(name.data(), name.size());
    }
    const tagSource source = GatherSource(record);
    const tagRefusal refusal = RefusalOf(record, source);
    if (refusal.refusal) {
        const int32_t outcome = CopyOutcome(*refusal.refusal);
        LogCopyProblem(GetFileName(record), "was not written: " + RefusalWhy(*refusal.refusal, refusal.detail));
        RecordOutcome(record, GetFileName(record), outcome, bytesBefore);
        return outcome;
    }
    // Without folderRel the descriptor is invalid (-1), WriteCopies begins no copy, and
    // SettleOutcome then picks the reason.
    const CDRUniqueFd folder = folderRel ? m_destination.OpenFolder(*folderRel) : CDRUniqueFd();
    const tagCopies copies = WriteCopies(record, source, folder.Get(), folderRel);
    return SettleOutcome(record, copies, folder.Get(), folderRel, lost, bytesBefore);
}

CDRRecoveryWriter::tagSource CDRRecoveryWriter::GatherSource(IDRFileInfo* record)
{
    tagSource source;
    const CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(m_adapter.GetFileSystem(record));
    // A volume inside a scanned disk is checked where the scan found it, and
    // the file's own record where the scan read it, before any file is made;
    // the volume is read first, so a disk gone since shows on that read.
    if (m_destination.Valid()) source.change = m_sourceCheck.FileChange(record, fileSystem.Get());
    source.candidates = CollectCandidateStreams(fileSystem.Get(), record, m_candidates);
    source.device = FileHandleOf(fileSystem.Get());
    source.fileSystem = fileSystem;
    return source;
}

CDRRecoveryWriter::tagRefusal CDRRecoveryWriter::RefusalOf(IDRFileInfo* record, const tagSource& source)
{
    // A disk that went is read no more: its files are lost, not zeros.
    const eSourceLoss loss = SourceLossOf(source.device.Get());
    if (loss != eSourceLoss::None) return {LostSourceCopy(loss), std::string()};
    if (!source.change.empty()) return {eCopy::kSourceChanged, source.change};
    // No file is made for data that cannot be read: an empty one would pass for it.
    if (source.candidates.empty() && record->GetFileSize() > 0) return {eCopy::kNoData, std::string()};
    return {};
}

CDRRecoveryWriter::tagCopies CDRRecoveryWriter::WriteCopies(IDRFileInfo* record, const tagSource& source, int folderFd,
                                                            const std::optional<std::string>& folderRel)
{
    tagCopies copies;
    const std::vector<CDRRefPtr<IDRFileStream>>& candidates = source.candidates;
    std::string name = SafeComponent(GetFileName(record));
    // At least one pass even with no candidates, so that an empty record gets its empty file.
    const size_t files = std::max<size_t>(candidates.size(), 1);
    for (size_t j = 0; j < files && folderFd >= 0 && !Stopped(); ++j) {
        // Each further stream is named from the one before it, so the marks
        // chain ("a_Copy_(1)_Copy_(2).jpg"): the names such copies have always
        // had, kept on purpose.
        if (j > 0) {
            std::string stem;
            std::string extension;
            SplitName(name, stem, extension);
            // Example: "a.jpg" becomes "a_Copy_(1).jpg" for j = 1 and "a_Copy_(1)_Copy_(2).jpg"
            // for j = 2.
            name = FitComponent(stem, "_Copy_(" + std::to_string(j) + ")", extension);
        }
        std::string part;
        const CDRUniqueFd fd = m_destination.CreatePart(folderFd, part);
        // A part that cannot be created is not counted as begun; a full destination is remembered,
        // and the next candidate is still tried.
        if (!fd.Valid()) {
            copies.full = copies.full || DestinationFull(errno);
            continue;
        }
        ++copies.begun;
        // An empty record has nothing to read: its empty file recovers it.
        const int32_t copy =
            candidates.empty() ? kOutcomeSuccess : WriteCandidate(folderFd, fd.Get(), part, name, source, j, record);
        // folderFd is valid only when folderRel was given, so dereferencing it here holds. Only a
        // kept outcome is named.
        const int32_t named = OutcomeKept(copy) ? NameCopy(folderFd, *folderRel, part, name, copy, copies.kept) : copy;
        // A copy of zeros is only told when the file has no other copy.
        if (named == kOutcomeDataZeroed)
            ++copies.zeroed;
        else
            copies.outcome = WorseOutcome(copies.outcome, named);
        // Without candidates, one empty file is all there is to make.
        if (candidates.empty()) break;
    }
    return copies;
}

int32_t CDRRecoveryWriter::NameCopy(int folderFd, const std::string& folderRel, const std::string& part,
                                    const std::string& name, int32_t copy, std::vector<std::string>& kept)
{
    std::string named;
    if (m_destination.NamePart(folderFd, folderRel, part, name, named)) {
        kept.push_back(named);
        return copy;
    }
    // errno is read before RemoveFile can overwrite it.
    const bool full = DestinationFull(errno);
    m_destination.RemoveFile(folderFd, part);
    // If the folder was removed meanwhile, the name could not be given because of that: the copy
    // is reported lost, not failed.
    if (m_destination.Lost(folderFd)) return LostWithItsFolder(name);
    LogCopyProblem(name, "was not kept: it could not be given its name in the destination");
    return CopyOutcome(full ? eCopy::kDestinationFull : eCopy::kWriteFailed);
}

int32_t CDRRecoveryWriter::SettleOutcome(IDRFileInfo* record, const tagCopies& copies, int folderFd,
                                         const std::optional<std::string>& folderRel, bool lost,
                                         unsigned long long bytesBefore)
{
    int32_t outcome = copies.outcome;
    // With no copy begun the order is: full, then lost, then NotWritten's verdict. Example: 3
    // copies begun with 2 zeroed and 1 success give success, because zeroed copies never worsen
    // the outcome.
    if (copies.begun == 0) {
        // An unusable destination was reported once for all files.
        if (folderRel) LogCopyProblem(GetFileName(record), "was not written: no file could be made for it");
        outcome = copies.full ? CopyOutcome(eCopy::kDestinationFull)
                  : lost      ? CopyOutcome(eCopy::kDestinationLost)
                              : NotWritten(folderFd, folderRel);
    } else if (copies.zeroed == copies.begun) {
        outcome = kOutcomeDataZeroed;
    }
    // A file that was not kept is shown under its own name.
    const bool kept = OutcomeKept(outcome) && !copies.kept.empty();
    const uint32_t entry =
        RecordOutcome(record, kept ? copies.kept.front() : GetFileName(record), outcome, bytesBefore);
    // Any kept name was given by NameCopy, which ran only with folderRel present.
    if (kept) RememberKept(*folderRel, copies.kept, entry);
    return outcome;
}

void CDRRecoveryWriter::FinishWalk()
{
    // Kept files are checked before empty folders are removed.
    CheckKeptFiles();
    m_destination.RemoveEmptyFolders();
}

void CDRRecoveryWriter::RememberKept(const std::string& folderRel, std::vector<std::string> names, uint32_t entry)
{
    // Only an entry with a real slot is remembered, since RecordOutcome returns capacity or
    // UINT32_MAX when there is none.
    if (m_progress && entry < m_progress->capacity) m_kept[folderRel].push_back({std::move(names), entry});
}

void CDRRecoveryWriter::CheckKeptFiles()
{
    // One look per folder and one fstatat per copy: cheap beside the copies.
    for (const auto& folder : m_kept) {
        const CDRUniqueFd fd = m_destination.OpenFolder(folder.first);
        // A folder that cannot be opened but is not gone leaves its files counted as not gone.
        const bool folderGone = !fd.Valid() && m_destination.Gone(folder.first);
        for (const tagKeptFile& file : folder.second) {
            // A file with any of its copies removed is reported lost, and its entry is added to
            // lostEntries for the page.
            const bool gone =
                folderGone ||
                (fd.Valid() && std::any_of(file.names.begin(), file.names.end(), [&](const std::string& name) {
                     return m_destination.FileGone(fd.Get(), name);
                 }));
            if (!gone) continue;
            LostWithItsFolder(file.names.front());
            m_progress->lostEntries.push_back(file.entry);
        }
    }
    // Cleared so that a second FinishWalk does not report the same losses again.
    m_kept.clear();
}

int32_t CDRRecoveryWriter::WriteCandidate(int folderFd, int fd, const std::string& part, const std::string& name,
                                          const tagSource& source, size_t index, IDRFileInfo* record)
{
    // Set only for the copy's duration; CopyStream passes it as leftBehind, so a write that
    // returns after being left removes this part.
    m_removePart = [folderFd, part] { GetDestinationChanges().remove(folderFd, part.c_str(), 0); };
    TellPartUnderWay(folderFd, part);
    const eCopy copy = [&] {
        // A process that ends while the destination holds a write of it
        // leaves the part to be removed once that write returned.
        const blockio::RemovedAtEnd atEnd(folderFd, part.c_str(), fd);
        return CopyCandidate(fd, source, index, record, name);
    }();
    TellPartUnderWay(-1, std::string());
    m_removePart = nullptr;
    // A copy that is not kept leaves no part behind, or is logged when its part cannot be removed.
    if (!CopyKept(copy) && !m_destination.RemoveFile(folderFd, part))
        LogCopyProblem(name, "was not kept and its part " + part + " could not be removed");
    // Whatever was written into a folder removed meanwhile is gone with it.
    if (m_destination.Lost(folderFd)) return LostWithItsFolder(name);
    return CopyOutcome(copy);
}

void CDRRecoveryWriter::TellPartUnderWay(int folderFd, const std::string& part)
{
    tagAdapterRecoverState& state = m_adapter.GetRecoverState();
    // Taken under partLock because the state is shared through the adapter; folderFd -1 with an
    // empty part clears it.
    const std::lock_guard<std::mutex> hold(state.partLock);
    state.part = {folderFd, part, m_destination.Rights()};
}

eCopy CDRRecoveryWriter::CopyCandidate(int fd, const tagSource& source, size_t index, IDRFileInfo* record,
                                       const std::string& writtenAs)
{
    IDRFileStream* stream = source.candidates[index].Get();
    IDRFileHandle* device = source.device.Get();
    const int candidates = static_cast<int>(source.candidates.size());
    tagCopyEvidence evidence;
    evidence.fileBytes = record->GetFileSize();
    evidence.offeredBytes = static_cast<unsigned long long>(ReadableBytes(stream, evidence.fileBytes));
    // Damage is taken before and after, so only what this copy's reads added counts.
    const tagReadDamage before = ReadDamageOf(stream, device);
    const eCopy copy = CopyStream(fd, stream, evidence.offeredBytes, candidates);
    const tagReadDamage after = ReadDamageOf(stream, device);
    evidence.damage = {after.damagedBytes - before.damagedBytes, after.unreadableSectors - before.unreadableSectors};
    evidence.sourceLoss = SourceLossOf(device);
    // Asked once the copy is read: a disk that went is asked nothing more.
    evidence.dataReused = evidence.sourceLoss == eSourceLoss::None && source.fileSystem &&
                          source.fileSystem->IsDataReused(record, stream);
    const eCopy result = JudgeCopy(copy, m_copied, evidence, GetFileName(record),
                                   [&] { return m_sourceCheck.CopyMatches(record, m_copied.head); });
    if (result != eCopy::kDone) LogCopyProblem(writtenAs, CopyProblem(result, evidence));
    return result;
}

eCopy CDRRecoveryWriter::CopyStream(int fd, IDRFileStream* stream, unsigned long long bytes, int candidates)
{
    if (fd < 0 || !stream) return eCopy::kWriteFailed;
    const long long streamSize = stream->GetSize();
    // A stream size of zero or below makes the copy zero bytes long.
    const unsigned long long size =
        std::min(bytes, streamSize > 0 ? static_cast<unsigned long long>(streamSize) : 0ull);
    // Each candidate adds 1/n of its bytes to the progress: with 3 candidates, a 3 MiB block adds
    // 1 MiB.
    const unsigned long long share = candidates > 0 ? static_cast<unsigned long long>(candidates) : 1;
    unsigned long long added = 0;
    tagBlockCopySteps steps;
    steps.read = [stream](unsigned long long offset, unsigned char* buffer, unsigned int length) {
        return stream->Read(static_cast<long long>(offset), buffer, length) == 0;
    };
    steps.goOn = [this](unsigned long long) { return !Stopped(); };
    steps.rights = m_destination.Rights();
    steps.destination = m_destination.NotAnswering();
    steps.leftBehind = m_removePart;
    steps.written = [this, share, &added](unsigned int length) {
        if (m_progress) m_progress->bytesDone += length / share;
        CountBytesCopied(m_adapter.GetRecoverState(), length / share);
        added += length / share;
    };
    const eBlockCopy end =
        CopyBlocks(fd, size, size <= kWholeStreamBytes ? size : kBlockBytes, steps, m_block, m_copied);
    // A copy that ended early still moves the progress by its full share.
    if (m_progress && added < size / share) m_progress->bytesDone += size / share - added;
    return CopyOf(end);
}

uint32_t CDRRecoveryWriter::RecordOutcome(IDRFileInfo* record, const std::string& shownName, int32_t outcome,
                                          unsigned long long bytesBefore)
{
    CountFileHandled(m_adapter.GetRecoverState());
    if (!m_progress) return UINT32_MAX;
    const unsigned long long size = record->GetFileSize();
    const std::string& name = shownName;
    // Never lowers the progress, only raises it to at least bytesBefore plus this file's size.
    if (m_progress->bytesDone < bytesBefore + size) m_progress->bytesDone = bytesBefore + size;
    m_progress->currentFileSize = size;
    m_progress->SetCurrentName(name.data(), name.size());
    m_progress->currentFileSize = 0;
    const uint32_t slot = m_progress->nextIndex.load(std::memory_order_relaxed);
    if (m_progress->entries && slot < m_progress->capacity) {
        // A block already in the slot is freed the same way it was made, as a byte array.
        delete[] reinterpret_cast<uint8_t*>(m_progress->entries[slot]);
        m_progress->entries[slot] = MakeOutcomeBlock(outcome, name, size);
    }
    // The page reads an entry once it sees the index past it.
    m_progress->nextIndex.store(slot + 1, std::memory_order_release);
    // Returns capacity when the entry had no slot, which RememberKept ignores.
    return slot < m_progress->capacity ? slot : m_progress->capacity;
}

int CDRRecoveryWriter::RecoverList()
{
    IListCtrl* list = m_views.pList;
    if (!list) return -1;
    const bool usable = DestinationUsable();
    const int rows = list->GetItemCount();
    // Rows are walked even when the destination is unusable, so that each ticked file is counted.
    for (int i = 0; i < rows && !Stopped(); ++i) {
        const auto* row = static_cast<const tagLIST_ROW_DATA*>(list->GetItemData(i));
        if (list->GetCheck(i) == 0 || !row) continue;
        const int64_t id = ListRowFileId(*row, m_selection.RowIdFirst());
        const CDRRefPtr<IDRFileInfo> record =
            CDRRefPtr<IDRFileInfo>::Adopt(m_adapter.GetFileInfo(static_cast<unsigned long long>(id)));
        if (!record || record->IsFolder() == 1) continue;
        char pathText[kPathTextBytes + 4] = {};
        list->GetItemText(i, kListColumnPath, pathText, kPathTextBytes);
        bool lost = false;
        // Without a usable destination the folder stays empty, and RecoverRecord records the
        // refusal outcome.
        const std::optional<std::string> folder = usable ? ListRowFolder(pathText, lost) : std::optional<std::string>();
        RecoverRecord(record.Get(), folder, lost);
    }
    FinishWalk();
    return usable ? 0 : -1;
}

int CDRRecoveryWriter::RecoverSingle(unsigned long long id)
{
    const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(m_adapter.GetFileInfo(id));
    if (!m_progress || !record || record->IsFolder() == 1) return -1;
    const bool usable = DestinationUsable();
    // Only the first exactly matching candidate is written for a single file.
    m_candidates = eCandidateMode::kFirstExact;
    // The file goes straight into the destination itself, relative path "".
    RecoverRecord(record.Get(), usable ? std::optional<std::string>(std::string()) : std::nullopt);
    FinishWalk();
    return usable ? 0 : -1;
}

std::optional<std::string> CDRRecoveryWriter::ListRowFolder(const std::string& pathText, bool& lost)
{
    // Each prefix of a row path is prepared once per recovery, so rows of one
    // folder share it and a folder made for an earlier row is not renamed.
    std::string rel;
    std::string prefix;
    size_t start = 0;
    while (start < pathText.size()) {
        // Empty components are skipped, so "//a//b" walks "a" then "b".
        size_t slash = pathText.find('/', start);
        if (slash == std::string::npos) slash = pathText.size();
        const std::string component = pathText.substr(start, slash - start);
        start = slash + 1;
        if (component.empty()) continue;
        // Keys end with "/" so "ab/" and "a/b/" cannot collide.
        prefix += component + "/";
        const auto known = m_listFolders.find(prefix);
        if (known != m_listFolders.end()) {
            rel = known->second;
            continue;
        }
        // A row too deep goes whole into the long-path folder, not part of the way down.
        if (TooDeep(rel + "/" + component)) return LongPathFolder();
        const std::string made = m_destination.MakeSubFolder(rel, component);
        // A failure is not cached, so a later row tries to make the folder again; lost is set when
        // the parent folder is gone.
        if (made.empty()) {
            lost = m_destination.Gone(rel);
            return std::nullopt;
        }
        rel = made;
        m_listFolders.emplace(prefix, rel);
    }
    return rel;
}

}  // namespace NORV
