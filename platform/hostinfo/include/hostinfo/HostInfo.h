// What the machine says about itself: the identifiers the machine identifier
// is made from, the kernel version, and the hardware and display profiles as
// "Key: Value" lines. Every answer is empty or none when the machine does not
// tell; nothing here throws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace hostinfo {

using MacAddress = std::array<uint8_t, 6>;

struct SystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

class IHostInfo {
public:
    virtual ~IHostInfo() = default;
    // The firmware's system serial number; "" when it holds none or a
    // vendor placeholder such as "To Be Filled By O.E.M.".
    virtual std::string PlatformSerialNumber() const = 0;
    // The permanent address of the first wired physical Ethernet interface,
    // else of the first wireless one; none when the machine has neither.
    virtual std::optional<MacAddress> PrimaryEthernetAddress() const = 0;
    // The serial number of the first fixed (not removable, not USB) SATA or
    // SCSI disk, else of the first NVMe or virtio disk; "" when none tells.
    virtual std::string InternalDiskSerialNumber() const = 0;
    virtual std::optional<SystemVersion> KernelVersion() const = 0;
    // Lines "      Processor Name: ...", "Processor Speed", "Total Number of
    // Cores", "Memory" (in MB); a line is left out when its value is unknown.
    virtual std::string HardwareProfile() const = 0;
    // One line "      Chipset Model: ..." per graphics card, in card order.
    virtual std::string DisplayProfile() const = 0;
};

// Where the machine is read. Tests point these at a fake tree.
struct HostRoots {
    std::string sysfs = "/sys";
    std::string procfs = "/proc";
    std::string udevData = "/run/udev/data";
};

std::unique_ptr<IHostInfo> CreateHostInfo(const HostRoots& roots = HostRoots());

// "00-1A-2B-3C-4D-5E": upper-case pairs joined by "-".
std::string MacAddressText(const MacAddress& address);
// "6.1.0-13-amd64" -> 6.1.0; missing parts are 0; none without a leading number.
std::optional<SystemVersion> ParseKernelRelease(const std::string& release);

}  // namespace hostinfo
