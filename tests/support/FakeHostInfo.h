// Host information with values a test sets; counts how often each source is
// asked, so caching can be checked.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "hostinfo/HostInfo.h"

// Each answer is whatever the test last stored in the matching public field; until a test sets
// one, strings come back empty and optionals as nullopt.
class CFakeHostInfo : public hostinfo::IHostInfo {
public:
    std::string platformSerial;
    std::optional<hostinfo::MacAddress> ethernet;
    std::string diskSerial;
    std::optional<hostinfo::SystemVersion> version;
    std::string hardwareProfile;
    std::string displayProfile;

    // Mutable so the const overrides can count, and atomic so calls made on several threads at
    // once each add exactly one.
    mutable std::atomic<int> serialReads{0};
    mutable std::atomic<int> ethernetReads{0};
    mutable std::atomic<int> diskReads{0};
    mutable std::atomic<int> hardwareReads{0};
    mutable std::atomic<int> displayReads{0};

    // The count rises on every call, whatever the field holds, so asking for an empty serial still
    // counts as a read.
    std::string PlatformSerialNumber() const override
    {
        ++serialReads;
        return platformSerial;
    }
    std::optional<hostinfo::MacAddress> PrimaryEthernetAddress() const override
    {
        ++ethernetReads;
        return ethernet;
    }
    std::string InternalDiskSerialNumber() const override
    {
        ++diskReads;
        return diskSerial;
    }
    // Unlike the other sources, the kernel version has no counter, so how often it is asked cannot
    // be checked.
    std::optional<hostinfo::SystemVersion> KernelVersion() const override { return version; }
    std::string HardwareProfile() const override
    {
        ++hardwareReads;
        return hardwareProfile;
    }
    std::string DisplayProfile() const override
    {
        ++displayReads;
        return displayProfile;
    }
};
