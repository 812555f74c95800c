// The fixed 432-byte partition record copied between the device, the scan
// and the facade, and stored as each listed partition's custom blob.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NORV {

struct tagPartition_Information {
    int32_t diskNumber;
    int32_t partitionNumber;
    int16_t volumeIndex;
    int16_t driveType;
    uint32_t heads;
    uint32_t sectorsPerTrack;
    uint32_t bytesPerSector;
    int32_t extraValue;
    // 4 bytes of padding: 64-bit fields start on 8-byte boundaries.
    int64_t fileSystemType;
    uint64_t startOffset;  // bytes from the start of the disk
    uint64_t size;         // bytes
    uint64_t freeSpace;    // bytes
    uint64_t sectorCount;
    uint64_t startSector;
    uint64_t bootSector;
    uint64_t cylinders;
    unsigned char deviceGuid[24];  // 16-byte identifier, then zeros
    unsigned char mediaGuid[24];
    unsigned char volumeGuid[24];
    unsigned char extraGuid[24];
    char volumeId[80];  // zero-terminated texts
    char volumeName[80];
    char mediaName[80];
};

static_assert(offsetof(tagPartition_Information, volumeIndex) == 8, "record layout");
static_assert(offsetof(tagPartition_Information, extraValue) == 24, "record layout");
static_assert(offsetof(tagPartition_Information, fileSystemType) == 32, "record layout");
static_assert(offsetof(tagPartition_Information, cylinders) == 88, "record layout");
static_assert(offsetof(tagPartition_Information, deviceGuid) == 96, "record layout");
static_assert(offsetof(tagPartition_Information, extraGuid) == 168, "record layout");
static_assert(offsetof(tagPartition_Information, volumeId) == 192, "record layout");
static_assert(offsetof(tagPartition_Information, mediaName) == 352, "record layout");
static_assert(sizeof(tagPartition_Information) == 432, "record layout");

}  // namespace NORV
