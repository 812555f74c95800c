// A disk whose MBR lost its table: a FAT32 volume holding a few files at
// sector 2048 and an NTFS volume holding others behind it, both still formatted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestFolder.h"

struct tagLostPartitionFile {
    const char* name;
    size_t sizeBytes;
    char seed;  // the PatternFiller seed of its bytes
};

struct tagLostPartitionDisk {
    static constexpr uint64_t kDiskBytes = 80ull * 1024 * 1024;
    static constexpr uint64_t kFat32StartSector = 2048;
    static constexpr uint64_t kNtfsStartSector = 86016;
    static constexpr int kFat32Files = 3;
    std::string path;
    // The files of each volume, in the order of the found partitions.
    std::vector<std::vector<tagLostPartitionFile>> files;
};

// Makes the disk in folder; false when a tool failed.
bool MakeLostPartitionDisk(const CTestFolder& folder, tagLostPartitionDisk& disk);
// A disk whose table was zeroed over one empty FAT32 volume at sector 2048;
// false when a tool failed.
bool MakeEmptyLostPartitionDisk(const CTestFolder& folder, std::string& path);
