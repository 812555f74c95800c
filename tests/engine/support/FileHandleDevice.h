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

// A handle of the node, opened and measured, with its first sector read, so
// that its probe has a sector it read well; null when any step failed. fd
// receives the handle's descriptor.
NORV::CDRRefPtr<NORV::IDRFileHandle> OpenReadingFirstSector(const std::string& node, int& fd);
// The handle's read at 1 MiB fails, and it tells its source gone, not damaged.
void ExpectGoneNotDamaged(NORV::IDRFileHandle& handle);
