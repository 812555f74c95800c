/*
 * Answers the computer's details for reports from the host information. The OS version is read on
 * every call. The processor, memory and display chipset values are cached under one mutex and are
 * read again from their profile only while they are still empty or non-positive.
 */
#include "CSystemInfo.h"

#include <memory>

#include "ProfileLines.h"

namespace xlo {

CSystemInfo& CSystemInfo::Instance()
{
    // The host is declared before the instance, so it is built first and destroyed after the
    // instance that refers to it.
    static const std::unique_ptr<hostinfo::IHostInfo> host = hostinfo::CreateHostInfo();
    static CSystemInfo instance(*host);
    return instance;
}

std::string CSystemInfo::GetOsVersion() const
{
    hostinfo::SystemVersion version = m_host.KernelVersion().value_or(hostinfo::SystemVersion());
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

void CSystemInfo::ReadHardwareProfileLocked()
{
    // The three values are replaced together, as one profile run gives them.
    HardwareFacts facts = ReadHardwareProfile(m_host.HardwareProfile());
    m_processorModel = facts.processorModel;
    m_processorCores = facts.processorCores;
    m_memoryMB = facts.memoryMB;
}

std::string CSystemInfo::GetProcessorModel()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A missing value rereads the whole hardware profile. That reread also replaces the other two
    // cached values.
    if (m_processorModel.empty()) ReadHardwareProfileLocked();
    return m_processorModel;
}

int32_t CSystemInfo::GetProcessorCores()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_processorCores <= 0) ReadHardwareProfileLocked();
    return m_processorCores;
}

int64_t CSystemInfo::GetMemoryMB()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_memoryMB <= 0) ReadHardwareProfileLocked();
    return m_memoryMB;
}

std::string CSystemInfo::GetDisplayChipset()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_displayChipset.empty()) m_displayChipset = ReadDisplayChipset(m_host.DisplayProfile());
    return m_displayChipset;
}

}  // namespace xlo
