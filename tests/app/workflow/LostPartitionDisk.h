// A disk whose MBR lost its table: a FAT32 volume holding a few files at
// sector 2048 and an exFAT volume behind it, both still formatted.
#pragma once

#include <cstdint>
#include <string>

#include "TestFolder.h"

struct tagLostPartitionDisk {
    static constexpr uint64_t kFat32StartSector = 2048;
    static constexpr uint64_t kExfatStartSector = 86016;
    static constexpr int kFat32Files = 3;
    std::string path;
};

// Makes the disk in folder; false when a tool failed.
bool MakeLostPartitionDisk(const CTestFolder& folder, tagLostPartitionDisk& disk);
