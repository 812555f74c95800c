// The device the file handle's tests read: a few MiB of known bytes, and the
// handle over an image of them bound as the device open task binds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Scaner/CDRFileHandle.h"

// Not a whole number of MiB, so reads meet an end inside a MiB.
constexpr size_t kDeviceBytes = 0x300000 + 1536;  // 3 MiB and three sectors

// size bytes of a fixed pseudo-random pattern.
std::vector<uint8_t> PatternBytes(size_t size);
// The device's kDeviceBytes bytes.
const std::vector<uint8_t>& DeviceBytes();
// The error code the engine recorded last.
int RecordedCode();
// A handle over the image file at path, bound as the device open task binds one.
NORV::CDRRefPtr<NORV::IDRFileHandle> BindFile(const std::string& path, unsigned int bytesPerSector = 512);
