// What a disk is: its bus, maker and model, and whether it can be taken away.
#pragma once

#include <map>
#include <string>

#include "SysfsTree.h"

namespace diskarb {

struct DeviceFacts {
    std::string protocol;
    std::string vendor;
    std::string model;
    std::string revision;
    bool ejectable = false;
    bool internal = false;
};

// From sysfs first, udev's record where sysfs has nothing.
DeviceFacts ReadDeviceFacts(const SysDisk& disk, const std::map<std::string, std::string>& udev);

// A disk-image file offered as a disk.
DeviceFacts ImageFacts(const std::string& imagePath);

}  // namespace diskarb
