// Runs scans as the facade does: a scanner of the device, a scan task over a
// file system, started and waited for; then reads what the scan filed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/IDRScanner.h"

// Registers the parser registration table in the process-wide registry, once.
void UseParserTable();

// Registers the fake parsers of CFakeFileParser.h in the process-wide
// registry, once, in this order for the same tag: a doubter (one level below
// the header's confidence), the plain parser, a second doubter; and the boot kind.
extern const unsigned long long kFakeDoubtType;
extern const unsigned long long kFakeType;
extern const unsigned long long kFakeDoubtAgainType;
extern const unsigned long long kFakeBootType;
void UseFakeParsers();

struct tagScanOutcome {
    int state = -1;
    NORV::CDRRefPtr<NORV::IDRDataManager> data;
    NORV::TASK_PROGRESS_INFO progress{};
};

// Starts a scan of fileSystem through the scanner and waits for its end.
tagScanOutcome RunScan(NORV::IDRScanner& scanner, NORV::IDRFileSystem& fileSystem, int scanType = NORV::kScanTypeFull);
// A new scanner of the file system's device.
NORV::CDRRefPtr<NORV::IDRScanner> ScannerOf(NORV::IDRFileSystem& fileSystem);

// The carved records (types 20 to 22) the data manager holds, by start sector.
std::vector<tagCarvedFile> CarvedFiles(NORV::IDRDataManager& data);
