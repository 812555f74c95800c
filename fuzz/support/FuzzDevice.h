// The fuzz input's bytes as a device: the engine's readers reach it through
// the memory file handle the engine's tests use, with 512-byte sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "MemoryFileHandle.h"

// The input as a device holds it: whole sectors, the last partial one padded
// with zeros.
std::vector<uint8_t> WholeSectors(const uint8_t* data, size_t size);

NORV::CDRRefPtr<CMemoryFileHandle> MakeFuzzDevice(std::vector<uint8_t> bytes);
// The same handle inside a device record, for the file systems and containers
// that open a volume on a device.
NORV::CDRRefPtr<NORV::IDRDevice> MakeFuzzVolume(std::vector<uint8_t> bytes);
// The same described as an opened disk image is (one cylinder, 255 heads,
// 63 sectors a track), for the readers that go by the disk's geometry.
NORV::CDRRefPtr<NORV::IDRDevice> MakeFuzzDisk(std::vector<uint8_t> bytes);
