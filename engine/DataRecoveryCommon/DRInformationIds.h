// The ids of a device's own information store and of a partition's store.
#pragma once

namespace NORV {

// Written by the device open task.
enum eDeviceInfoId : int {
    kDeviceInfoMediaType = 0,         // integer
    kDeviceInfoDiskNumber = 2,        // integer; only for a whole disk
    kDeviceInfoRemovable = 4,         // integer: 1 removable or ejectable, else 0
    kDeviceInfoBusType = 5,           // integer
    kDeviceInfoDriveType = 6,         // integer
    kDeviceInfoSizeBytes = 9,         // integer
    kDeviceInfoIdentifier = 10,       // text: the GUID as text; blob: an image file's path
    kDeviceInfoVendor = 11,           // text
    kDeviceInfoModel = 12,            // text
    kDeviceInfoCylinders = 13,        // integer
    kDeviceInfoHeads = 14,            // integer
    kDeviceInfoSectorsPerTrack = 15,  // integer
    kDeviceInfoBytesPerSector = 16,   // integer
    // text: what the whole disk is, its device number or its image file; past
    // the partition ids, since IsSameDevice reads id 17 from a device store too
    kDeviceInfoNode = 32,
    // text: the identity of the opened medium (diskarb::MediumIdentity); stays
    // with the disk however disks are numbered, and changes with the medium
    kDeviceInfoIdentity = 33,
    // text: the node the user knows the whole disk by ("/dev/sdb",
    // "/dev/loop7", an image file), for showing, never for telling media apart
    kDeviceInfoNodeName = 34,
    // integer: 1 when the listing described the disk while it did not answer,
    // so its slices may be missing: the disk is to be listed again
    kDeviceInfoListedUnanswered = 35,
};

// Written by the open task, the file systems, the device manager and the
// lost-partition search; read into tagPartition_Information.
enum ePartitionInfoId : int {
    kPartitionInfoDiskNumber = 0,        // integer
    kPartitionInfoPartitionNumber = 1,   // integer: -1 whole disk, 0 image file
    kPartitionInfoVolumeIndex = 2,       // integer
    kPartitionInfoStartOffset = 3,       // integer, bytes from the start of the disk
    kPartitionInfoSizeBytes = 4,         // integer
    kPartitionInfoFreeSpaceBytes = 5,    // integer
    kPartitionInfoSectorCount = 6,       // integer
    kPartitionInfoStartSector = 7,       // integer
    kPartitionInfoBootSector = 8,        // integer
    kPartitionInfoCylinders = 9,         // integer
    kPartitionInfoHeads = 10,            // integer
    kPartitionInfoSectorsPerTrack = 11,  // integer
    kPartitionInfoBytesPerSector = 12,   // integer
    kPartitionInfoVolumeId = 13,         // text
    kPartitionInfoVolumeName = 14,       // text
    kPartitionInfoFileSystemType = 15,   // integer
    kPartitionInfoDeviceGuid = 16,       // blob, 16 bytes
    kPartitionInfoMediaGuid = 17,        // blob, 16 bytes
    kPartitionInfoExtraGuid = 18,        // blob, 16 bytes; carried by copies only
    kPartitionInfoVolumeGuid = 19,       // blob, 16 bytes
    kPartitionInfoExtraValue = 20,       // integer; carried by copies only
    kPartitionInfoMediaName = 21,        // text
    kPartitionInfoDriveType = 22,        // integer
    // integer: 1 for a volume the deep scan rebuilt from what was left of it,
    // over a boot sector of its own making that the disk never held
    kPartitionInfoRebuilt = 23,
};

}  // namespace NORV
