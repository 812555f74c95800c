#include "CTreePage.h"

#include "ResultTrees.h"

// Opens the kTreePath tree first.
static const int kItemSpacing = 4;

void CTreePage::Open() { m_model = new QTreeItemModelEx(kPathTree, false); }
void CTreePage::Check(int row) { m_list->SetCheck(row, kItemChecked); }
