#include "CCommentPage.h"

// Once GetScanDrive() has a driver, the room starts the scan.
void CCommentPage::Start() {}
