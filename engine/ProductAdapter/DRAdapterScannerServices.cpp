#include "ProductAdapter/DRAdapterScannerServices.h"

#include <mutex>

namespace NORV {

namespace {

std::mutex g_lock;
tagAdapterScannerServices g_services;

}  // namespace

void SetAdapterScannerServices(const tagAdapterScannerServices& services)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_services = services;
}

tagAdapterScannerServices GetAdapterScannerServices()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_services;
}

}  // namespace NORV
