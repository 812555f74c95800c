// Scans of a volume image through the product adapter as the application
// does them: the volume is put into an MBR disk image, a catalog that lists
// only that image hands it to the adapter's device task, and the scan of the
// volume's partition runs with the engine's own scanner.
#pragma once

#include <string>

#include "AdapterTestBed.h"
#include "TestFolder.h"
#include "diskarb/DiskCatalog.h"

// A 48 MiB disk whose one partition (MBR type `type`, e.g. "c" FAT32, "7"
// NTFS) holds the volume image from sector 2048.
bool MakeDiskAroundVolume(const std::string& disk, const std::string& volume, const std::string& type);

// The disks of a catalog that lists only these images.
diskarb::DiskCatalogSource CatalogOfImages(CTestFolder& folder, const std::vector<std::string>& images);

// Scans the partition starting at sector 2048 of the first disk the
// adapter lists into the views and waits for the trees; false when the
// disk, the partition or the scan is missing.
bool ScanVolumeOfDisk(NORV::CDRProductAdapter& adapter, tagRecordingViews& views);
