// Walks every folder of a FAT32 volume through the engine, as the fast scan
// does: each folder's clusters along its chain, each entry decoded into a
// record. Deleted folders are walked too. Bounded, so a hostile image (a
// folder that names its ancestor, a chain that never ends) ends the walk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemFat32.h"

struct tagFat32Found {
    NORV::CDRRefPtr<NORV::IDRFileInfo> record;
    bool deleted;
};

std::string Fat32RecordName(NORV::IDRFileInfo& record);
// A folder's clusters along its chain; empty when they cannot be read.
std::vector<uint8_t> Fat32FolderBytes(NORV::CDRFileSystemFat32& fs, unsigned long long firstCluster);
// Every entry below the root by path ("docs/notes.txt"), at most maxEntries.
std::map<std::string, tagFat32Found> WalkFat32Volume(NORV::CDRFileSystemFat32& fs, size_t maxEntries = 1000);
