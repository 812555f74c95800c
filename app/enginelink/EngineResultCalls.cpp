#include "EngineResultCalls.h"

#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRSelection.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace EngineLink {

void StartListing(QStandardItem* node, int treeType, const ScanViews& views)
{
    GetScanDrive()->StartShowTreeChild(node, static_cast<E_TREE_TYPE>(treeType), TreeListInfo(views), 0);
}

void StartSearch(const tagFINDFILES_PARA_EX& criteria, QTreeItemModelEx* tree, QListModelCommon* list)
{
    GetScanDrive()->StartFindFile(criteria, tree ? tree->GetRootItem() : nullptr, nullptr, tree, list, 0);
}

void StartSearch(const tagFINDFILES_PARA_NEW& criteria, QTreeItemModelEx* tree, QListModelCommon* list)
{
    GetScanDrive()->StartFindFileNew(criteria, tree ? tree->GetRootItem() : nullptr, nullptr, tree, list, 0);
}

bool ReadRowFile(void* rowData, const tagCALLFUNCTIONPARA& para, const tagTreeListInfo& views,
                 tagSTD_FILEINFO& info)
{
    unsigned long long id = 0;
    void* item = nullptr;
    if (NORV::GetFileInfoPara(rowData, &id, &item, para, views) != 0) return false;
    info = tagSTD_FILEINFO{};
    info.itemKind = -1;
    NORV::FileInfoFdt2Std(&info, id);
    return true;
}

QStandardItem* TreeNodeOfRow(void* rowData)
{
    void* node = nullptr;
    return NORV::GetTreeItem(rowData, &node) == 0 ? static_cast<QStandardItem*>(node) : nullptr;
}

void InitPreview(int row, const tagCALLFUNCTIONPARA& para, const tagTreeListInfo& views)
{
    NORV::InitPreView(row, para, views);
}

void CompareSavePath(char* folder, tagCALLFUNCTIONPARA* para, tagTreeListInfo* views, int& same, long long& kind)
{
    GetScanDrive()->IsSavePathSameAsScanDrive(folder, para, views, same, kind);
}

bool DriveOnline(QTreeItemModelEx* pathTree) { return GetScanDrive()->CheckDriveOnOffLine(pathTree) != 0; }

void ClickTreeCheck(QStandardItem* node, int treeType, const tagTreeListInfo& views)
{
    NORV::ClickTreeCheck(node, static_cast<E_TREE_TYPE>(treeType), 0, 0, views);
}

void ClickListCheck(int row, int treeType, const tagTreeListInfo& views)
{
    NORV::ClickListCheck(row, static_cast<E_TREE_TYPE>(treeType), 0, 0, views);
}

void SelectedTotals(const tagTreeListInfo& views, int treeType, bool fromSearch, unsigned long long& files,
                    unsigned long long& bytes)
{
    unsigned long long largest = 0, maximum = 0;
    unsigned int count = 0;
    bytes = 0;
    NORV::GetSelectedTotalSize(largest, bytes, maximum, count, views, static_cast<E_TREE_TYPE>(treeType),
                               fromSearch ? 1 : 0, 0);
    files = count;
}

}  // namespace EngineLink
