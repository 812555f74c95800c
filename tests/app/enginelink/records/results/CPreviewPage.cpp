#include "CPreviewPage.h"

// The room hands over what a tagTreeListInfo holds.
void CPreviewPage::Show(const tagSTD_FILEINFO& info) { const tagTreeListInfo views{}; }
