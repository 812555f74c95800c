// The device record: stored whole as a device's custom information and
// copied field by field by the scanning and file-system code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NORV {

struct tagDevice_Information {
    int32_t diskNumber;  // N of "/dev/disk%d"
    int32_t mediaType;   // media kind code
    uint8_t removable;
    uint8_t openMode;    // 0 whole disk, 1 volume, 2 image file
    uint16_t driveType;  // always 0
    uint16_t busType;
    uint8_t unused0[2];
    uint32_t heads;
    uint32_t sectorsPerTrack;
    uint32_t bytesPerSector;
    uint32_t partitionCount;
    uint8_t reserved0[8];
    int64_t size;  // bytes
    uint8_t reserved1[8];
    int64_t cylinders;
    uint8_t reserved2[24];
    char deviceGuid[80];  // texts are zero-terminated, cut to keep the zero
    char vendor[80];
    char model[160];
};

static_assert(sizeof(tagDevice_Information) == 408, "stored and handed out as 408 bytes");
static_assert(offsetof(tagDevice_Information, heads) == 16 && offsetof(tagDevice_Information, size) == 40 &&
                  offsetof(tagDevice_Information, cylinders) == 56 &&
                  offsetof(tagDevice_Information, deviceGuid) == 88 && offsetof(tagDevice_Information, model) == 248,
              "field positions are part of the record");

}  // namespace NORV
