// Devices of kind image file for tests: over a disk-image file read through
// the engine's real file handle (for large sparse images that should not be
// copied into memory), or over any handle a test builds.
#pragma once

#include <cstdint>
#include <string>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "Scaner/IDRFileHandle.h"

NORV::CDRRefPtr<NORV::IDRDevice> MakeImageFileDevice(const std::string& path, unsigned int bytesPerSector = 512);

// A device over `handle` whose store and device record give the sector size
// and the size, as the engine describes an opened image file.
NORV::CDRRefPtr<NORV::IDRDevice> MakeImageDevice(const std::string& name, NORV::IDRFileHandle& handle,
                                                 unsigned int bytesPerSector, uint64_t sizeBytes);
