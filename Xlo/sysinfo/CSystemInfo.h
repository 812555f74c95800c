// The computer as the reports describe it. Profile values are kept once
// known; an empty or non-positive value asks the profile again next time.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "hostinfo/HostInfo.h"

namespace xlo {

class CSystemInfo {
public:
    explicit CSystemInfo(const hostinfo::IHostInfo& host) : m_host(host) {}
    // Over the machine's own host information, created on first use.
    static CSystemInfo& Instance();

    // The servers tell clients apart by these texts.
    std::string GetOsName() const { return "Mac OS X"; }
    bool Is64Bit() const { return true; }
    // "major.minor.patch", read anew each time; "0.0.0" when unknown.
    std::string GetOsVersion() const;
    std::string GetProcessorModel();
    int32_t GetProcessorCores();
    int64_t GetMemoryMB();
    int64_t GetVirtualMemoryMB() { return GetMemoryMB(); }
    std::string GetDisplayChipset();
    // There is no application bundle to read a version from: empty.
    std::string GetBundleVersion() const { return std::string(); }
    std::string GetIpAddress() const { return std::string(); }
    std::string GetFreeDiskSpace() const { return std::string(); }

private:
    void ReadHardwareProfileLocked();

    const hostinfo::IHostInfo& m_host;
    std::mutex m_lock;
    std::string m_processorModel;
    int32_t m_processorCores = 0;
    int64_t m_memoryMB = 0;
    std::string m_displayChipset;
};

}  // namespace xlo
