// The facade's records of the pages' views and selections, made here only,
// for the room's own calls.
#pragma once

class QListModelCommon;
struct tagCALLFUNCTIONPARA;
struct tagExportSelection;
struct tagTreeListInfo;

namespace EngineLink {

struct ScanViews;

// The result views: null for every absent model.
tagTreeListInfo TreeListInfo(const ScanViews& views);
tagTreeListInfo TreeListInfo(const tagExportSelection& selection);
// The partition search's views: the disks' list and the list it fills.
tagTreeListInfo PartitionSearchInfo(QListModelCommon* disks, QListModelCommon* found);
// Bit 0 the search list, bits 2 to 5 the tree type.
tagCALLFUNCTIONPARA SelectionWord(const tagExportSelection& selection);

}  // namespace EngineLink
