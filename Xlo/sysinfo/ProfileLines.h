// Readers of the hardware and display profiles: lines of leading blanks, a
// key, ":", blanks and a value. Nothing they read is printed: the profiles
// hold serial numbers and hardware UUIDs.
#pragma once

#include <cstdint>
#include <string>

namespace xlo {

// Splits one profile line; false when it does not begin with a blank or has
// no key before a ":". The value may be empty.
bool SplitProfileLine(const std::string& line, std::string& key, std::string& value);

struct HardwareFacts {
    std::string processorModel;  // "<speed> <name>"
    int32_t processorCores = 0;
    int64_t memoryMB = 0;
};

// The processor and memory values of a hardware profile; a later line with
// the same key wins. Memory in "GB" is turned into MB.
HardwareFacts ReadHardwareProfile(const std::string& profile);
// The value of the first "Chipset Model" line, "" without one.
std::string ReadDisplayChipset(const std::string& profile);

}  // namespace xlo
