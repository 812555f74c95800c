// The engine's codes for a disk description (bus, media kind, file system,
// partition type) and the bridges that pour a description into the
// information stores of a device and of its partitions.
#pragma once

#include "DataRecoveryCommon/IDRInformation.h"
#include "Scaner/IDRFileHandle.h"
#include "devicemac/CDRMacDiskInfo.h"
#include "devicemac/tagDevice_Information.h"

namespace NORV {

// Windows storage bus numbering (SCSI 1 ... Virtual 14, PCI reported as 11); 0 for null.
int GetBusTypeMac(CDRMacDiskInfo* disk);
// 0 for null.
int GetMediaTypeMac(CDRMacDiskInfo* disk);
// The eFileSystemType code the description names, kFileSystemUnknown when it
// names none; -1 for null.
int GetFileSystemTypeMac(CDRMacDiskInfo* disk);
// The MBR type byte the media content names; 5 when it names none; -1 for null.
int GetPartitionTypeMac(CDRMacDiskInfo* disk);
// 0; -1 for null.
int GetForDriveTypeMac(CDRMacDiskInfo* disk);
int GetStorageTypeMac(CDRMacDiskInfo* disk);
long long GetFreeSpaceSizeMac(CDRMacDiskInfo* disk);

// Writes the device ids (media kind, removable, bus, identifier, vendor,
// model, geometry, size, cylinders, drive type) into the device's store and
// the two records. `device` is the device's own store (a CDRDevice is one).
// False, nothing written, when device or disk is null.
bool GetDeviceInfoMac(IDRInformation* device, CDRMacDiskInfo* disk, NORV_DEVICE_INFORMATION& geometry,
                      tagDevice_Information& record);
// Writes one partition's ids; partitionIndex -1 means the whole disk. False
// when a pointer is null.
bool GetPartitionInfoMac(IDRInformation* partition, CDRMacDiskInfo* disk, int diskNumber, int partitionIndex,
                         int unused);

// Where the volume holding `path` lies and what it is: its start and size in
// bytes, its volume, media and device identifiers (16 bytes each, skipped
// when null) and its file-system code. False, nothing written, when path is
// null or lies on no described volume.
extern "C" bool GetDeviceInfoFromVolumePath(const char* path, unsigned long long* start, unsigned long long* size,
                                            unsigned char* volumeId, unsigned char* mediaId, unsigned char* deviceId,
                                            long long* fileSystem);
// The same identifiers and file-system code for the volume holding an open
// folder, told by the descriptor's device number, never by a name.
bool GetDeviceInfoOfFolder(int folderFd, unsigned char* volumeId, unsigned char* mediaId, unsigned char* deviceId,
                           long long* fileSystem);

}  // namespace NORV
