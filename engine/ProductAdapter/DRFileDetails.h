// The detail record the results page shows for one file.
#pragma once

#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/DRRecoverRecords.h"

namespace NORV {

class IDRFileInfo;

// Fills out from the record; nothing when either is null. The deleted mark is
// written only for a deleted record, so the caller clears the record first.
void FileInfo2StdInfo(tagSTD_FILEINFO* out, IDRFileInfo* record);

// The record's three times as calendar times; nothing for a null record.
void GetFileInfoTime(IDRFileInfo* record, tagDRVTIME_& created, tagDRVTIME_& accessed, tagDRVTIME_& modified);

// Item kind of a file record type code.
int32_t ItemKindOfType(unsigned long long typeCode);

}  // namespace NORV
