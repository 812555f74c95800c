/*
 * Builds the adapter's scanner services from plain functions that forward to IDRScanner. Each
 * object the scanner hands out is narrowed to the asked interface before it reaches the caller.
 * Reference counting goes through IDRReference when the scanner has it, and is skipped when it
 * does not.
 */
#include "ProductAdapter/DRAdapterScannerWiring.h"

#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/IDRReference.h"
#include "Device/IDRDevice.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/IDRScanner.h"

namespace NORV {

namespace {

// The scanner hands out plain engine objects with one reference; an object
// of another kind than asked for is given back.
template <class Wanted>
Wanted* AsInterface(IDRUnknown* object)
{
    // An object of the wrong kind is released, so the reference the scanner handed over does not
    // leak, and the caller gets null as if none were returned.
    if (!object) return nullptr;
    auto* wanted = dynamic_cast<Wanted*>(object);
    if (!wanted) {
        if (auto* counter = dynamic_cast<IDRReference*>(object)) counter->Release();
    }
    return wanted;
}

IDRTaskCtrl* Scan(IDRScanner* scanner, int mode, IDRFileSystem* fileSystem) { return scanner->Scan(mode, fileSystem); }

IDRDataManager* GetDataInterface(IDRScanner* scanner)
{
    return AsInterface<IDRDataManager>(scanner->GetDataInterface());
}

IDRDevice* GetDeviceInterface(IDRScanner* scanner) { return AsInterface<IDRDevice>(scanner->GetDeviceInterface()); }

IDRFileSystem* GetScanFileSystem(IDRScanner* scanner)
{
    return AsInterface<IDRFileSystem>(scanner->GetScanFileSystem());
}

void AddRef(IDRScanner* scanner)
{
    // A scanner without IDRReference is not counted, so AddRef and Release then do nothing.
    if (auto* counter = dynamic_cast<IDRReference*>(scanner)) counter->AddRef();
}

void Release(IDRScanner* scanner)
{
    if (auto* counter = dynamic_cast<IDRReference*>(scanner)) counter->Release();
}

}  // namespace

tagAdapterScannerServices MakeAdapterScannerServices()
{
    tagAdapterScannerServices services;
    services.scan = &Scan;
    services.getDataInterface = &GetDataInterface;
    services.getDeviceInterface = &GetDeviceInterface;
    services.getScanFileSystem = &GetScanFileSystem;
    services.addRef = &AddRef;
    services.release = &Release;
    return services;
}

}  // namespace NORV
