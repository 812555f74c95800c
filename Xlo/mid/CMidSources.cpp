/*
 * Reads each hardware identifier from the host information and caches it under its own lock or
 * once-flag, so concurrent callers share one read.
 */
#include "CMidSources.h"

#include <cstdio>
#include <memory>

namespace xlo {

namespace {

constexpr size_t kMaxPlatformSerialChars = 258;
// The code the address reader reports when no interface matched.
constexpr unsigned kNoInterface = 5;

}  // namespace

CMidSources& CMidSources::Instance()
{
    // Created before the instance, so it is destroyed after the instance that refers to it.
    static const std::unique_ptr<hostinfo::IHostInfo> host = hostinfo::CreateHostInfo();
    static CMidSources instance(*host);
    return instance;
}

std::string CMidSources::GetPlatformSerial()
{
    std::lock_guard<std::mutex> hold(m_serialLock);
    // An empty serial is not cached, so the next call asks the host again; a long serial is cut to
    // 258 characters.
    if (m_platformSerial.empty()) m_platformSerial = m_host.PlatformSerialNumber().substr(0, kMaxPlatformSerialChars);
    return m_platformSerial;
}

std::string CMidSources::GetEthernetAddress()
{
    std::call_once(m_ethernetOnce, [this] {
        std::optional<hostinfo::MacAddress> address = m_host.PrimaryEthernetAddress();
        if (address) {
            m_ethernetAddress = hostinfo::MacAddressText(*address);
        } else {
            // The failure is printed once; call_once keeps the empty address, and later calls
            // never retry.
            printf("GetMACAddress returned 0x%08x\n", kNoInterface);
        }
    });
    return m_ethernetAddress;
}

std::string CMidSources::GetDiskSerial()
{
    std::call_once(m_diskOnce, [this] { m_diskSerial = m_host.InternalDiskSerialNumber(); });
    return m_diskSerial;
}

}  // namespace xlo
