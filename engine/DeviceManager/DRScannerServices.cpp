#include "DeviceManager/DRScannerServices.h"

#include <mutex>

namespace NORV {

namespace {

std::mutex g_servicesLock;
tagScannerServices g_services;

}  // namespace

void SetScannerServices(const tagScannerServices& services)
{
    std::lock_guard<std::mutex> lock(g_servicesLock);
    g_services = services;
}

tagScannerServices GetScannerServices()
{
    std::lock_guard<std::mutex> lock(g_servicesLock);
    return g_services;
}

}  // namespace NORV
