// Which drive row stands for a disk-image file: the row whose device reads
// that very file, told by the file's device and inode rather than by where
// the image falls in the drive list (loop devices and other images come and go).
#pragma once

#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "ProductAdapter/IListCtrl.h"
#include "Scaner/IDRFileHandle.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

// A deep scan takes the whole disk, the other modes a volume when one is
// listed; -1 when no row's device is the image. Rows are told by the node
// their listing named (the driver's drive list, in any list the driver filled).
int ImageDriveRow(CDataRecoveryScanDriver& driver, IListCtrl& rows, const std::string& image, bool wholeDisk);

// What the disk of a row of a list the process's scan driver filled is, as
// the engine names it: its image file, or "dev MAJ:MIN"; empty when unknown.
std::string DriveRowNode(IListCtrl& rows, int row);
// The file handle the driver's chosen disk is read through, once a run
// opened it (it holds a descriptor); null before.
NORV::CDRRefPtr<NORV::IDRFileHandle> OpenedDeviceHandle(CDataRecoveryScanDriver& driver);
// Whether a row of a list the process's scan driver filled reads the image
// file, by the node the engine reports for the row's disk; never by size or
// place, which any disk or loop device of the machine may share.
bool RowReadsImage(IListCtrl& rows, int row, const std::string& image);

// The images this process offers the scan driver now (TOLVAREC_DISK_IMAGES), in their order.
std::vector<std::string> OfferedImages();
// The first of them; empty when it offers none.
std::string OfferedImage();
// Whether the row reads one of them.
bool RowReadsOfferedImage(IListCtrl& rows, int row);
