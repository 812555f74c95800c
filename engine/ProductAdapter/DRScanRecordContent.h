// What a saved scan record holds (DRScanRecord.h): the device as the record
// names it, its partitions, and the files of a scan's results. An import
// looks for the attached device whose description is the record's.
#pragma once

#include <vector>

#include "ProductAdapter/DRScanRecord.h"

namespace NORV {

class IDRDataManager;
class IDRDevice;
class IDRInformation;

tagScanRecordDevice ScanRecordDevice(IDRDevice* device);
std::vector<tagScanRecordPartition> ScanRecordPartitions(IDRDevice* device);
// The entry of one partition as a record names it; false when its record cannot be read.
bool ScanRecordPartitionOf(IDRInformation* partition, tagScanRecordPartition& entry);

enum class eScanRecordDisk {
    Other,    // the record is of another disk
    Same,     // the record names this disk: its image or device, size, volumes and their serials
    Unnamed,  // an older record that does not name its disk; this one is alike
};
// Whether the record was made of the device.
eScanRecordDisk ScanRecordDiskOf(const tagScanRecord& record, IDRDevice* device);

// A drive a record is asked about: one partition of a device (a whole disk
// is its whole-disk entry), and whether another partition of that device
// shows the same name, so that a record naming no partition, filed under
// that name, could be of either.
struct tagScanRecordDrive {
    IDRDevice* device = nullptr;  // borrowed
    tagScanRecordPartition partition;
    bool nameShared = false;
};
// Whether the record was made of the drive: its disk (ScanRecordDiskOf) and
// the very partition it scanned. An older record that names no partition
// fits only where no other partition shares the drive's name.
eScanRecordDisk ScanRecordDriveOf(const tagScanRecord& record, const tagScanRecordDrive& drive);
// The records below rootId, parents before children. Saved ids are positions
// in the record; a folder met again (a cycle on a damaged disk) is walked once.
std::vector<tagScanRecordFile> ScanRecordFiles(IDRDataManager* data, long long rootId);

}  // namespace NORV
