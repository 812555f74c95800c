/*
 * Copies the pages' model pointers into the facade's view records and packs a selection into the
 * facade's selection word. The result views fill in the list and all three trees. The partition
 * search's record sets only the disks' list and the list of found partitions.
 */
#include "EngineViews.h"

#include "EngineScanCalls.h"
#include "ExportSelection.h"
#include "ProductAdapter/DRAdapterRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"

namespace EngineLink {

tagTreeListInfo TreeListInfo(const ScanViews& views)
{
    tagTreeListInfo info;
    info.pList = views.list;
    info.pPathTree = views.pathTree;
    info.pFileTypeTree = views.fileTypeTree;
    info.pDeletedTree = views.deletedTree;
    return info;
}

tagTreeListInfo TreeListInfo(const tagExportSelection& selection)
{
    return TreeListInfo(ScanViews{selection.list, selection.pathTree, selection.fileTypeTree, selection.deletedTree});
}

tagTreeListInfo PartitionSearchInfo(QListModelCommon* disks, QListModelCommon* found)
{
    tagTreeListInfo info;
    info.pList = disks;
    info.pPartitionList = found;
    return info;
}

tagCALLFUNCTIONPARA SelectionWord(const tagExportSelection& selection)
{
    tagCALLFUNCTIONPARA para;
    // Only treeType's low four bits are kept: a search-list selection with tree type 3 gives 1 |
    // (3 << 2) = 13, and tree type 17 reads as 1.
    para.word = (selection.fromSearchList ? 1u : 0u) | (static_cast<uint32_t>(selection.treeType & 15) << 2);
    return para;
}

}  // namespace EngineLink
