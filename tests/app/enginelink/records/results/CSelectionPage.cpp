#include "CSelectionPage.h"

#include "ExportSelection.h"
#include "QListModelCommon.h"

// Lends the list the word the facade reads, made here through `auto`.
void CSelectionPage::Lend(QListModelCommon* list, const tagExportSelection& selection)
{
    auto word = EngineLink::SelectionWord(selection);
    list->m_CallPara = word;
}
