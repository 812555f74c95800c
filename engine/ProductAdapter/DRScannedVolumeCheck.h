// Whether the volume a recovery reads is still the one the scan saw: its
// boot sector or container superblock must still carry the file system's
// mark and the serial number or identifier recorded for it, and the device
// must still hold the whole volume. A source overwritten since the scan
// reads without any error, so only these bytes tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DataRecoveryCommon/DRPartitionInformation.h"

namespace NORV {

class IDRFileSystem;

// Bytes of the volume's start that the check reads.
inline constexpr size_t kVolumeHeadBytes = 512;

// Why the first bytes of the volume (`length` of them) no longer match the
// scanned volume's record; empty when they match or the file system has no
// mark this check knows.
std::string BootIdentityChange(const uint8_t* head, size_t length, const tagPartition_Information& scanned);

// Why the scanned volume of the file system changed since the scan (its
// device read and measured now); empty when nothing tells it did.
std::string ScannedVolumeChange(IDRFileSystem* fileSystem);

}  // namespace NORV
