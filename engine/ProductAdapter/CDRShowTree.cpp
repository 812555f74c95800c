/*
 * Runs a folder-listing job as a search-style task and unpacks its parameter block for
 * ShowTreeChild.
 */
#include "ProductAdapter/CDRShowTree.h"

#include <cstring>

#include "ProductAdapter/CDRFindFile.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRFolderListing.h"

namespace NORV {

CDRShowTree::CDRShowTree(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work)
    : CDRAdapterTask(record, length, adapter, work)
{
    Begin();
}

int CDRShowTree::Execute() { return RunAsSearchTask(*this); }

void ShowTreeChildCall(void* record, int length, CDRProductAdapter* adapter)
{
    // Missing input or a block shorter than kShowTreeChildParaMinBytes is ignored; memcpy copies
    // into an aligned local rather than reading through the raw pointer.
    if (!record || length < kShowTreeChildParaMinBytes || !adapter) return;
    tagSHOWTREECHILDPARA para;
    std::memcpy(&para, record, sizeof(para));
    ShowTreeChild(para.pItem, static_cast<E_TREE_TYPE>(para.treeType), para.views, para.rowLayout, adapter,
                  CurrentSearchStop());
}

}  // namespace NORV
