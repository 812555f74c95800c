// What a recovery reads of scan results: every file of the tree of records,
// through the candidate streams its file system offers, block by block, as
// the recovery writer copies them (without writing anything). Bounded, so a
// hostile tree or size costs no more than a small input can justify.
#pragma once

#include <functional>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"

// The file system a file is read from (the recovery's own choice).
using FileSystemOfRecord = std::function<NORV::CDRRefPtr<NORV::IDRFileSystem>(NORV::IDRFileInfo& record)>;

// Walks every folder from the top level of the store down, each once.
void ReadResultFiles(NORV::IDRDataManager& data, const FileSystemOfRecord& fileSystemOf);

// The file system of the root record above the file, else the scanned one:
// what the product adapter gives the recovery for a scan's results.
FileSystemOfRecord ScanFileSystemOf(NORV::IDRDataManager& data, NORV::IDRFileSystem* scanned);
