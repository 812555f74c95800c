/*
 * Defines a one-field tagDetailsRow and an empty CDetailsPage::Show taking file and disk records.
 */
#include "CDetailsPage.h"

#include "PageRecords.h"

struct tagDetailsRow {
    int row = 0;
};

void CDetailsPage::Show(const tagSTD_FILEINFO& info, const tagSCAN_DISK_INFORMATION& disk) {}
