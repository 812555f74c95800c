// What udev recorded about a block device: <udevData>/b<major>:<minor>, one
// "E:KEY=value" line per property.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace diskarb {

std::map<std::string, std::string> ReadUdevProperties(const std::string& udevRoot, uint32_t major, uint32_t minor);

// The "\xHH" escapes of udev's *_ENC values decoded; surrounding blanks removed.
std::string DecodeUdevText(const std::string& text);

}  // namespace diskarb
