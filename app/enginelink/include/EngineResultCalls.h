// The engine calls of the results side: listing a tree node's files and
// searching the results into a list. Both run as the listing task: a start
// of either lets the earlier run go.
#pragma once

#include <memory>

#include "EngineScanCalls.h"
#include "ExportSelection.h"
#include "PageRecords.h"

class CEngineTask;
class CReadDataThread;
class QObject;
class QStandardItem;

namespace EngineLink {

// Lists the files under the node of the tree of the type into the views' list.
std::unique_ptr<CEngineTask> StartListing(QStandardItem* node, int treeType, const ScanViews& views);
// Searches the whole tree by the criteria into the list.
std::unique_ptr<CEngineTask> StartSearch(const tagFINDFILES_PARA_EX& criteria, QTreeItemModelEx* tree,
                                         QListModelCommon* list);
std::unique_ptr<CEngineTask> StartSearch(const tagFINDFILES_PARA_NEW& criteria, QTreeItemModelEx* tree,
                                         QListModelCommon* list);

// The file record of a row of the selection's list as the selection reads
// it: false when the row has none (the list tells a file's row from others).
bool ReadRowFile(int row, const tagExportSelection& selection, tagSTD_FILEINFO& info);
// The tree node a row of the selection's list stands for, or null.
QStandardItem* TreeNodeOfRow(int row, const tagExportSelection& selection);
// Readies the row's file for its preview or its recovery.
void InitPreview(int row, const tagExportSelection& selection);
// The reader of the row's file for its preview, not yet started.
CReadDataThread* MakePreviewReader(QObject* parent, int row, unsigned long long fileSize,
                                   const tagExportSelection& selection);
// Whether the folder lies on the scanned drive (same, left as it is when the
// engine cannot tell) and the kind of its file system; selection may be null.
void CompareSavePath(char* folder, const tagExportSelection* selection, int& same, long long& kind);
// Whether a same-drive answer says the scanned drive no longer answers.
bool IsSourceGoneAnswer(int same);
// Whether a same-drive answer says it cannot be told whether the folder
// lies on the scanned drive (the folder is refused all the same).
bool IsCannotTellAnswer(int same);
// Whether a read already found the scanned drive lost; reads nothing.
bool ScannedSourceKnownGone();
// Whether the scanned drive is lost because it stopped answering (it may
// answer again), not because it went; reads nothing.
bool ScannedSourceSilent();
// The scanned drive is still there.
bool DriveOnline(QTreeItemModelEx* pathTree);
// Lends the list the selection it was filled for, which its pictures and
// sorting read through the engine.
void GiveListSelection(QListModelCommon* list, const tagExportSelection& selection);

// Toggles the check of a tree node or a list row of the selection's view,
// with what it holds.
void ClickTreeCheck(QStandardItem* node, const tagExportSelection& selection);
void ClickListCheck(int row, const tagExportSelection& selection);
// The checked files of the selection and their bytes.
void SelectedTotals(const tagExportSelection& selection, unsigned long long& files, unsigned long long& bytes);

}  // namespace EngineLink
