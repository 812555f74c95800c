/*
 * Includes the private views header by its folder and gives CViewsPage::Show an empty body.
 */
#include "CViewsPage.h"

#include "private/EngineViews.h"

void CViewsPage::Show() {}
