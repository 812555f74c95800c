// A device over a disk-image file read through the engine's real file
// handle, for tests of large sparse images that should not be copied into memory.
#pragma once

#include <string>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"

NORV::CDRRefPtr<NORV::IDRDevice> MakeImageFileDevice(const std::string& path, unsigned int bytesPerSector = 512);
