// The fuzz input's bytes as a device: the engine's readers reach it through
// the memory file handle the engine's tests use, with 512-byte sectors.
#pragma once

#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "MemoryFileHandle.h"

NORV::CDRRefPtr<CMemoryFileHandle> MakeFuzzDevice(std::vector<uint8_t> bytes);
// The same handle inside a device record, for the file systems and containers
// that open a volume on a device.
NORV::CDRRefPtr<NORV::IDRDevice> MakeFuzzVolume(std::vector<uint8_t> bytes);
