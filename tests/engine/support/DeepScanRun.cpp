/*
 * Test helpers that drive a scan end to end. Parser registration runs once per process through
 * call_once. ScannerOf builds a scanner from the file system's device, and RunScan starts a scan
 * task and blocks until it ends. CarvedFiles then reads the carved records back from the data
 * manager the scan leaves.
 */
#include "DeepScanRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "CFakeFileParser.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileParser/IDRFileParserMgr.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

void UseParserTable()
{
    static std::once_flag once;
    // call_once keeps several tests, or several threads, from registering the table twice.
    std::call_once(once, [] { InitFileParser(); });
}

// The two doubters share the tag "tvr" with the plain parser and differ from it only by the second
// argument.
const unsigned long long kFakeDoubtType = MakeFileTypeId("tvr", 1);
const unsigned long long kFakeType = MakeFileTypeId("tvr");
const unsigned long long kFakeDoubtAgainType = MakeFileTypeId("tvr", 2);
const unsigned long long kFakeBootType = MakeFileTypeId("tvrboot");

void UseFakeParsers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CDRRefPtr<IDRFileParserMgr> registry = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
        auto add = [&](unsigned long long type, FileParserCreateFunc create, const char* magic) {
            // Every fake parser is registered with magic length 8 and priority 0, with its own
            // type id passed as the last argument too.
            registry->RegisterFileParser(nullptr, 0, type, kFileSystemUnknown, create, 0, magic, 8,
                                         FILE_PARSER_PRIORITY_0, type);
        };
        add(kFakeDoubtType, CreateFakeFileParserDoubter, kFakeFileMagic);
        add(kFakeType, CreateFakeFileParser, kFakeFileMagic);
        add(kFakeDoubtAgainType, CreateFakeFileParserDoubter, kFakeFileMagic);
        add(kFakeBootType, CreateFakeBootParser, kFakeBootMagic);
    });
}

CDRRefPtr<IDRScanner> ScannerOf(IDRFileSystem& fileSystem)
{
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(fileSystem.GetDevice());
    return CDRRefPtr<IDRScanner>::Adopt(CreateScanner(device.Get()));
}

tagScanOutcome RunScan(IDRScanner& scanner, IDRFileSystem& fileSystem, int scanType)
{
    tagScanOutcome outcome;
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(scanner.Scan(scanType, &fileSystem));
    EXPECT_TRUE(task);
    // With no task there is nothing to wait for, so the outcome keeps state -1 and an empty data
    // pointer.
    if (!task) return outcome;
    task->StartTask();
    task->Wait(kTarskInfinite);
    outcome.state = task->GetState();
    task->GetProgress(&outcome.progress);
    CDRRefPtr<IDRUnknown> data = CDRRefPtr<IDRUnknown>::Adopt(scanner.GetDataInterface());
    // A scanner with no data interface leaves outcome.data empty, so callers must check it before
    // use.
    outcome.data = CDRRefPtr<IDRDataManager>::Share(
        data ? static_cast<IDRDataManager*>(data->GetInterface(kIDRDataManagerInterface)) : nullptr);
    return outcome;
}

std::vector<tagCarvedFile> CarvedFiles(IDRDataManager& data)
{
    std::vector<tagCarvedFile> found;
    for (long long id = 0; id < data.GetItemCount(); ++id) {
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(data.GetFileInfo(id));
        // Null records are skipped, and so are records whose type falls outside the carved range.
        if (!record || record->GetFileType() < kDRFileTypeCarvedFirst ||
            record->GetFileType() > kDRFileTypeCarvedLast) {
            continue;
        }
        char name[64] = {};
        // One byte is held back so the name stays zero terminated even if GetFileName fills all it
        // is given.
        record->GetFileName(name, sizeof(name) - 1);
        found.push_back({record->GetFilePosition(), record->GetFileSize(), name});
    }
    // Records arrive in item order. Sorting by start sector makes the result comparable with an
    // expected list.
    std::sort(found.begin(), found.end(),
              [](const tagCarvedFile& a, const tagCarvedFile& b) { return a.sector < b.sector; });
    return found;
}
