// Scans of a volume image through the product adapter as the application
// does them: the volume is put into an MBR disk image, a catalog that lists
// only that image hands it to the adapter's device task, and the scan of the
// volume's partition runs with the engine's own scanner.
#pragma once

#include <string>
#include <vector>

#include "AdapterTestBed.h"
#include "TestFolder.h"
#include "diskarb/DiskCatalog.h"

// File content no carving parser takes for a file of its own: a short
// repeating pattern that starts at seed.
std::string PatternFiller(size_t bytes, char seed);

// A 48 MiB disk whose one partition (MBR type `type`, e.g. "c" FAT32, "7"
// NTFS) holds the volume image from sector 2048.
bool MakeDiskAroundVolume(const std::string& disk, const std::string& volume, const std::string& type);

// Roots under folder where no disk of the machine is found, and the images.
diskarb::CatalogRoots ImageCatalogRoots(const CTestFolder& folder, const std::vector<std::string>& images);

// A new adapter whose device manager lists only these images, with its
// device task run; null when no disk is listed in time.
NORV::CDRRefPtr<NORV::CDRProductAdapter> MakeImageAdapter(CTestFolder& folder, const std::vector<std::string>& images);

// Starts the scan of the partition at sector 2048 of the first disk the
// adapter lists into the views; the started scan task, or null when the
// disk, the partition or the scan is missing.
NORV::CDRRefPtr<NORV::IDRTaskCtrl> StartVolumeScan(NORV::CDRProductAdapter& adapter, tagRecordingViews& views);

// StartVolumeScan, then waits for the trees; false unless the scan finished.
bool ScanVolumeOfDisk(NORV::CDRProductAdapter& adapter, tagRecordingViews& views);
