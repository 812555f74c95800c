/*
 * Fills a tagScannerServices with the scanner manager, the scanner factory and two helpers that
 * accept a null manager, then installs it; a second call installs the same entries.
 */
#include "Scaner/DRScannerInstall.h"

#include "DeviceManager/DRScannerServices.h"
#include "Scaner/IDRScannerMgr.h"

namespace NORV {

namespace {

void AddScanner(IDRScannerMgr* manager, IDRScanner* scanner)
{
    if (manager) manager->AddScanner(scanner);
}

void ReleaseScannerMgr(IDRScannerMgr* manager)
{
    // Only a manager that is also an IDRReference is released.
    IDRReference* counter = manager ? dynamic_cast<IDRReference*>(manager) : nullptr;
    if (counter) counter->Release();
}

}  // namespace

void InstallScannerServices()
{
    tagScannerServices services;
    services.getScannerMgr = &GetScannerMgr;
    services.createScanner = &CreateScanner;
    services.addScanner = &AddScanner;
    services.releaseScannerMgr = &ReleaseScannerMgr;
    SetScannerServices(services);
}

}  // namespace NORV
