#include "EngineResultCalls.h"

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

}  // namespace EngineLink
