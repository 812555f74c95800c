// Which drive row stands for a disk-image file: the row whose device reads
// that very file, told by the file's device and inode rather than by where
// the image falls in the drive list (loop devices and other images come and go).
#pragma once

#include <string>

#include "RecordingListCtrl.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

// A deep scan takes the whole disk, the other modes a volume when one is
// listed; -1 when no row's device is the image.
int ImageDriveRow(CDataRecoveryScanDriver& driver, CRecordingListCtrl& rows, const std::string& image, bool wholeDisk);
