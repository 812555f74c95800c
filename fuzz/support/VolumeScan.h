// Scans of hostile volumes the way the application runs them: the file
// system a boot sector names, a scanner of the device and a scan task over
// that file system, started and waited for; then every file of the results
// read as the recovery reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "FileSystem/IDRFileSystem.h"

// Sectors [first, end) of the device as the file system the boot sector
// (bytesPerSector bytes) names, raw when it names none; null when it does
// not open.
NORV::CDRRefPtr<NORV::IDRFileSystem> OpenVolume(NORV::IDRDevice& device, uint64_t first, uint64_t end,
                                                const uint8_t* boot, unsigned bytesPerSector);

// The results of a scan of scanType (NORV::eScanType bits) over the file
// system; null when the scan does not start.
NORV::CDRRefPtr<NORV::IDRDataManager> ScanVolume(NORV::IDRDevice& device, NORV::IDRFileSystem& fileSystem,
                                                 int scanType);
// The same, then the reads of every file it found.
void ScanAndReadResults(NORV::IDRDevice& device, NORV::IDRFileSystem& fileSystem, int scanType);

// The bytes as a volume image on a device in memory, opened by its first
// sector and scanned as above.
void ScanVolumeImage(const uint8_t* data, size_t size, int scanType);
