// What the fast-scan tests share: a scan task that the test drives by hand
// (its thread never runs), the file records a scan left in a data manager
// as paths, and the bytes of a record's stream.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"

// A task whose state and progress the test sets; its body does nothing.
class CHandTask : public NORV::CDRTaskCtrl {
protected:
    int Execute() override { return 0; }
};

NORV::CDRRefPtr<CHandTask> MakeHandTask(int state);

struct tagFiledEntry {
    NORV::CDRRefPtr<NORV::IDRFileInfo> record;
    bool deleted;
};

std::string FiledName(NORV::IDRFileInfo& record);
// Every record below item `top` by path ("docs/inner/"; folders end with a
// slash); at most maxEntries, so a tree that loops still ends.
std::map<std::string, tagFiledEntry> FiledTree(NORV::IDRDataManager& manager, long long top,
                                               size_t maxEntries = 5000);
// The record's data as the file system reads it; empty when it has no stream.
std::string FiledBytes(NORV::IDRFileSystem& fileSystem, NORV::IDRFileInfo& record);
