/*
 * Gives CListPage::Show a body that calls NORV::FileSize2String once with zero and null.
 */
#include "CListPage.h"

void CListPage::Show() { NORV::FileSize2String(0, nullptr); }
