/*
 * Holds stateless lookups that map raw engine values to what the scan driver needs: file-system
 * types, task kinds and states, packed dates, scan modes and read ranges. They work through
 * switches or the small kLabelledTypes table.
 */
#include "productadaptermac/DRScanDriverTables.h"

#include <climits>
#include <cstring>

#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "ProductAdapter/DRAdapterRecords.h"

namespace NORV {

namespace {

constexpr long long kFsNtfs = 7;
constexpr long long kFsFat32 = 12;
constexpr long long kFsExfat = 253;
constexpr long long kFsRaw = 254;
constexpr long long kFsWholeDisk = 255;
constexpr long long kFsApfs = 687;
constexpr long long kFsDisk2048 = 2048;

struct tagFileSystemName {
    long long type;
    const char* name;
};
constexpr tagFileSystemName kLabelledTypes[] = {
    {kFsNtfs, "NTFS"}, {kFsFat32, "FAT32"}, {kFsExfat, "ExFat"}, {kFsRaw, "RAW"}, {kFsApfs, "APFS"},
};

bool IsVolumeType(long long type) { return type == kFsNtfs || type == kFsFat32 || type == kFsExfat || type == kFsApfs; }

bool IsWholeDiskType(long long type) { return type == kFsWholeDisk || type == kFsDisk2048; }

}  // namespace

bool DriveListAdmits(int mode, long long type)
{
    // Modes 0 and 1 admit only the four volume types, mode 2 adds RAW and both whole-disk types,
    // and mode 3 admits whole disks alone; any other mode admits nothing.
    switch (mode) {
    case 0:
    case 1: return IsVolumeType(type);
    case 2: return IsVolumeType(type) || type == kFsRaw || IsWholeDiskType(type);
    case 3: return IsWholeDiskType(type);
    default: return false;
    }
}

std::string DriveLabel(long long type, const std::string& volumeName, const std::string& mediaName)
{
    // Only the five table types get a "(name)" prefix, and it is added even to an empty volume
    // name, giving "(RAW)" alone. Whole-disk types fall through to the volume or media name.
    for (const tagFileSystemName& row : kLabelledTypes)
        if (row.type == type) return std::string("(") + row.name + ")" + volumeName;
    return volumeName.empty() ? mediaName : volumeName;
}

int TaskIdOfThreadType(int kind, int currentListingTask)
{
    switch (kind) {
    case 1: return kTaskScan;
    case 2: return 2;  // no task is ever made under it
    case 3: return kTaskRecover;
    case 4: return kTaskScanPartition;
    case 5: return currentListingTask;
    case 6: return kTaskRename;
    default: return 0;
    }
}

int ReportedTaskState(int engineState)
{
    switch (engineState) {
    case kTaskIdle:
    case kTaskRunning:
    // Idle, running and stop-requested all read as running (1); unrecognised states read 0.
    case kTaskStopRequested: return 1;
    case kTaskPaused: return 4;
    case kTaskForcedExit: return 3;
    default: return 0;
    }
}

uint64_t CorrectSearchYear(uint64_t packedDate)
{
    uint64_t year = packedDate >> 32;
    // For example, a year field of 3625 becomes 2024, and so does 3924; years below 3501 are kept
    // as they are.
    if (year >= 3501) year -= year < 3871 ? 1601 : 1900;
    return (year << 32) | (packedDate & 0xFFFFFFFFull);
}

int DiskPartitionKind(long long type, int driveLetterField)
{
    // Clearing bit 0x20 folds lower case into upper, so 'c' counts as 'C'. A letter decides the
    // kind before the type is looked at.
    const int letter = driveLetterField & ~0x20;
    if (letter >= 'A' && letter <= 'Z') return 2;
    switch (type) {
    case kFsRaw: return 4;
    case kFsWholeDisk: return 0;
    case kFsDisk2048: return 1;
    default: return 3;
    }
}

bool ScanModeBlock(int mode, unsigned int value, std::vector<unsigned char>& block)
{
    switch (mode) {
    case 0:
        block.assign(4, 0);
        std::memcpy(block.data(), &value, sizeof(value));
        return true;
    case 1: {
        block.assign(16, 0);
        const uint16_t eight = 8;
        std::memcpy(block.data() + 8, &eight, sizeof(eight));
        // Only the low byte of value is kept, at offset 11, after the 16-bit 8 at offset 8, stored
        // in host byte order.
        block[11] = static_cast<unsigned char>(value & 0xFFu);
        return true;
    }
    case 2: {
        block.assign(32, 0);
        const uint64_t allOnes = ~0ull;
        std::memcpy(block.data() + 8, &allOnes, sizeof(allOnes));
        return true;
    }
    default: return false;
    }
}

bool ReadRangeAllowed(unsigned long long from, unsigned long long to, unsigned long long bufferLength)
{
    if (to < from) return false;
    const unsigned long long length = to - from;
    // For example, from 100 to 612 is 512 bytes, allowed for a buffer of 512 or more; from equal
    // to to gives 0 bytes, which is allowed.
    return length <= bufferLength && length <= static_cast<unsigned long long>(INT_MAX);
}

}  // namespace NORV
