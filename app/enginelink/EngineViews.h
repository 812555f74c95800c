// The facade's records of the pages' views and selections, made here only,
// for the room's own calls.
#pragma once

struct tagCALLFUNCTIONPARA;
struct tagExportSelection;
struct tagTreeListInfo;

namespace EngineLink {

struct ScanViews;

// The result views: null for every absent model.
tagTreeListInfo TreeListInfo(const ScanViews& views);
tagTreeListInfo TreeListInfo(const tagExportSelection& selection);
// Bit 0 the search list, bits 2 to 5 the tree type.
tagCALLFUNCTIONPARA SelectionWord(const tagExportSelection& selection);

}  // namespace EngineLink
