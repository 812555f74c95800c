/*
 * Wraps the scan driver's and NORV's result-side calls for the pages: starting listings and
 * searches as task handles, looking up rows of a selection's list, readying previews, checking a
 * save path, toggling checks and totalling the selection. Each call builds the engine's records
 * from the selection as it runs, through TreeListInfo and SelectionWord, so nothing is kept
 * between calls. Calls that take a row go through RowData, which checks the row against the list
 * first.
 */
#include "EngineResultCalls.h"

#include "CEngineTask.h"
#include "CReadDataThread.h"
#include "EngineViews.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRSelection.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace EngineLink {

std::unique_ptr<CEngineTask> StartListing(QStandardItem* node, int treeType, const ScanViews& views)
{
    // The run counts as started only when the driver answers 0; any other answer leaves a handle
    // that reads as refused.
    return CEngineTask::Start(eEngineTask::Listing, [&] {
        const E_TREE_TYPE type = static_cast<E_TREE_TYPE>(treeType);
        return GetScanDrive()->StartShowTreeChild(node, type, TreeListInfo(views), 0) == 0;
    });
}

std::unique_ptr<CEngineTask> StartSearch(const tagFINDFILES_PARA_EX& criteria, QTreeItemModelEx* tree,
                                         QListModelCommon* list)
{
    // A search shares the listing kind, so starting one while a listing runs makes the engine let
    // that listing go, and its handle reads it as ended. A null tree searches from a null root.
    return CEngineTask::Start(eEngineTask::Listing, [&] {
        void* root = tree ? tree->GetRootItem() : nullptr;
        return GetScanDrive()->StartFindFile(criteria, root, nullptr, tree, list, 0) == 0;
    });
}

std::unique_ptr<CEngineTask> StartSearch(const tagFINDFILES_PARA_NEW& criteria, QTreeItemModelEx* tree,
                                         QListModelCommon* list)
{
    // The same as the other overload, but through the driver's StartFindFileNew for the newer
    // criteria record.
    return CEngineTask::Start(eEngineTask::Listing, [&] {
        void* root = tree ? tree->GetRootItem() : nullptr;
        return GetScanDrive()->StartFindFileNew(criteria, root, nullptr, tree, list, 0) == 0;
    });
}

namespace {

// The engine's record of a row of the selection's list, or null.
void* RowData(int row, const tagExportSelection& selection)
{
    // Null for a missing list and for any row outside 0 to count minus 1; for example, row 5 of a
    // 5-row list gives null, so callers never read past the list.
    QListModelCommon* list = selection.list;
    return list && row >= 0 && row < list->GetItemCount() ? list->GetItemData(row) : nullptr;
}

}  // namespace

bool ReadRowFile(int row, const tagExportSelection& selection, tagSTD_FILEINFO& info)
{
    void* rowData = RowData(row, selection);
    if (!rowData) return false;
    unsigned long long id = 0;
    void* item = nullptr;
    // Any nonzero answer means the row has no file record, and info is left untouched.
    if (NORV::GetFileInfoPara(rowData, &id, &item, SelectionWord(selection), TreeListInfo(selection)) != 0)
        return false;
    // Cleared first so fields the conversion does not write read as zero, with the item kind set
    // to -1 rather than 0.
    info = tagSTD_FILEINFO{};
    info.itemKind = -1;
    NORV::FileInfoFdt2Std(&info, id);
    return true;
}

QStandardItem* TreeNodeOfRow(int row, const tagExportSelection& selection)
{
    void* rowData = RowData(row, selection);
    void* node = nullptr;
    // Null when the row has no data or when GetTreeItem answers nonzero.
    return rowData && NORV::GetTreeItem(rowData, &node) == 0 ? static_cast<QStandardItem*>(node) : nullptr;
}

void InitPreview(int row, const tagExportSelection& selection)
{
    NORV::InitPreView(row, SelectionWord(selection), TreeListInfo(selection));
}

CReadDataThread* MakePreviewReader(QObject* parent, int row, unsigned long long fileSize,
                                   const tagExportSelection& selection)
{
    return new CReadDataThread(parent, row, fileSize, SelectionWord(selection), TreeListInfo(selection));
}

void CompareSavePath(char* folder, const tagExportSelection* selection, int& same, long long& kind)
{
    // Without a selection the driver gets no records at all; para and views below are locals whose
    // addresses are valid only during the call.
    if (!selection) {
        GetScanDrive()->IsSavePathSameAsScanDrive(folder, nullptr, nullptr, same, kind);
        return;
    }
    tagCALLFUNCTIONPARA para = SelectionWord(*selection);
    tagTreeListInfo views = TreeListInfo(*selection);
    GetScanDrive()->IsSavePathSameAsScanDrive(folder, &para, &views, same, kind);
}

// These two compare the same answer of CompareSavePath with the engine's codes for a source that
// is gone and for an answer it cannot give.
bool IsSourceGoneAnswer(int same) { return same == NORV::kSavePathSourceGone; }

bool IsCannotTellAnswer(int same) { return same == NORV::kSavePathCannotTell; }

// True for any loss of the scanned source the engine has kept, StoppedAnswering included, so
// ScannedSourceSilent being true implies this is true.
bool ScannedSourceKnownGone()
{
    return NORV::SourceLossOfCode(NORV::ScannedSourceKnownLoss()) != NORV::eSourceLoss::None;
}

bool ScannedSourceSilent()
{
    return NORV::SourceLossOfCode(NORV::ScannedSourceKnownLoss()) == NORV::eSourceLoss::StoppedAnswering;
}

// Any nonzero answer from the driver counts as online.
bool DriveOnline(QTreeItemModelEx* pathTree) { return GetScanDrive()->CheckDriveOnOffLine(pathTree) != 0; }

// Writes through the list's own record pointers, so the list and both of those pointers must be
// non-null.
void GiveListSelection(QListModelCommon* list, const tagExportSelection& selection)
{
    *list->m_CallPara = SelectionWord(selection);
    *list->m_TreeListInfo = TreeListInfo(selection);
}

void ClickTreeCheck(QStandardItem* node, const tagExportSelection& selection)
{
    NORV::ClickTreeCheck(node, static_cast<E_TREE_TYPE>(selection.treeType), 0, 0, TreeListInfo(selection));
}

void ClickListCheck(int row, const tagExportSelection& selection)
{
    NORV::ClickListCheck(row, static_cast<E_TREE_TYPE>(selection.treeType), 0, 0, TreeListInfo(selection));
}

void SelectedTotals(const tagExportSelection& selection, unsigned long long& files, unsigned long long& bytes)
{
    // largest and maximum are asked for but dropped. bytes is zeroed before the call, so it starts
    // from 0 whatever the caller held, and the unsigned count is widened into files.
    unsigned long long largest = 0, maximum = 0;
    unsigned int count = 0;
    bytes = 0;
    // fromSearchList becomes 1 or 0, so the totals count the search list's rows only when it is
    // set.
    NORV::GetSelectedTotalSize(largest, bytes, maximum, count, TreeListInfo(selection),
                               static_cast<E_TREE_TYPE>(selection.treeType), selection.fromSearchList ? 1 : 0, 0);
    files = count;
}

}  // namespace EngineLink
