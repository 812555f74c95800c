// What a saved scan record holds (DRScanRecord.h): the device as the record
// names it, its partitions, and the files of a scan's results. An import
// looks for the attached device whose description is the record's.
#pragma once

#include <vector>

#include "ProductAdapter/DRScanRecord.h"

namespace NORV {

class IDRDataManager;
class IDRDevice;

tagScanRecordDevice ScanRecordDevice(IDRDevice* device);
std::vector<tagScanRecordPartition> ScanRecordPartitions(IDRDevice* device);

enum class eScanRecordDisk {
    Other,    // the record is of another disk
    Same,     // the record names this disk: its image or device, size, volumes and their serials
    Unnamed,  // an older record that does not name its disk; this one is alike
};
// Whether the record was made of the device.
eScanRecordDisk ScanRecordDiskOf(const tagScanRecord& record, IDRDevice* device);
// The records below rootId, parents before children. Saved ids are positions
// in the record; a folder met again (a cycle on a damaged disk) is walked once.
std::vector<tagScanRecordFile> ScanRecordFiles(IDRDataManager* data, long long rootId);

}  // namespace NORV
