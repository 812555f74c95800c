// A device over bytes in memory, for tests of what reads through a device
// (file systems, the data manager): an image-file device whose store and
// device record give the sector size and whose handle is a CMemoryFileHandle.
#pragma once

#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "MemoryFileHandle.h"

NORV::CDRRefPtr<NORV::IDRDevice> MakeMemoryDevice(std::vector<uint8_t> bytes, unsigned int bytesPerSector = 512);
// The same over a handle the test keeps, to make chosen reads fail.
NORV::CDRRefPtr<NORV::IDRDevice> MakeMemoryDevice(const NORV::CDRRefPtr<CMemoryFileHandle>& handle, uint64_t sizeBytes,
                                                  unsigned int bytesPerSector = 512);
