// The host as Linux describes it: /sys/class/dmi/id, /sys/class/net,
// /sys/block with udev's records, /proc/cpuinfo and /proc/meminfo,
// /sys/class/drm and uname.
#pragma once

#include "hostinfo/HostInfo.h"

namespace hostinfo {

class CLinuxHostInfo : public IHostInfo {
public:
    explicit CLinuxHostInfo(const HostRoots& roots) : m_roots(roots) {}

    std::string PlatformSerialNumber() const override;
    std::optional<MacAddress> PrimaryEthernetAddress() const override;
    std::string InternalDiskSerialNumber() const override;
    std::optional<SystemVersion> KernelVersion() const override;
    std::string HardwareProfile() const override;
    std::string DisplayProfile() const override;

private:
    std::optional<MacAddress> InterfaceAddress(const std::string& name) const;
    bool IsFixedDisk(const std::string& name) const;
    std::string DiskSerialNumber(const std::string& name) const;
    std::string ProcessorSpeed() const;
    std::string ChipsetModel(const std::string& card) const;

    HostRoots m_roots;
};

}  // namespace hostinfo
