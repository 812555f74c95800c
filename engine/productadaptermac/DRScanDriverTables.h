// The scan driver's fixed mappings: which partitions a scan mode lists and
// under what label, page task kinds to engine task ids, engine task states to
// the states the pages see, search years, scan mode blocks and read ranges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NORV {

// Whether a partition of file-system type `fileSystemType` is listed in scan mode `mode`.
bool DriveListAdmits(int mode, long long fileSystemType);

// The drive row's text: "(NTFS)Data" for a known file system, else the
// volume name, or the media name when the volume name is empty.
std::string DriveLabel(long long fileSystemType, const std::string& volumeName, const std::string& mediaName);

// Engine task id of a page task kind; 0 for kinds that stand for none.
int TaskIdOfThreadType(int kind, int currentListingTask);

// The state a page sees for an engine task state.
int ReportedTaskState(int engineState);

// The year (upper 32 bits) of a packed search date as the search compares it:
// 3501 to 3870 lose 1601, 3871 and above lose 1900.
uint64_t CorrectSearchYear(uint64_t packedDate);

// tagDiskPartitionInfo kind of a partition: 0 whole disk, 1 type 2048,
// 2 drive letter A to Z, 3 other, 4 no recognised file system.
int DiskPartitionKind(long long fileSystemType, int driveLetterField);

// The mode block a scan carries after its header; false (no block) for modes above 2.
bool ScanModeBlock(int mode, unsigned int value, std::vector<unsigned char>& block);

// Whether [from, to) may be read into a buffer of bufferLength bytes: from <=
// to, no longer than the buffer, and short enough for an int result.
bool ReadRangeAllowed(unsigned long long from, unsigned long long to, unsigned long long bufferLength);

// The drive key of a row: partition index in the upper 32 bits, device index in the lower 16.
inline uint64_t MakeDriveKey(int partition, int device)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(partition)) << 32) |
           (static_cast<uint64_t>(static_cast<uint32_t>(device)) & 0xFFFFu);
}
inline int DriveKeyDevice(uint64_t key) { return static_cast<int>(key & 0xFFFFu); }
inline int DriveKeyPartition(uint64_t key) { return static_cast<int>(static_cast<uint32_t>(key >> 32)); }
// A lower half of 0xFFFF0000 or more marks the logical device.
inline bool DriveKeyIsLogical(uint64_t key) { return static_cast<uint32_t>(key) >= 0xFFFF0000u; }

}  // namespace NORV
