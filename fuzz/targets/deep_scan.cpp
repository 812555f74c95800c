// The input as a whole disk deep-scanned through the scanner: the fast-scan
// phase, every registered parser at every sector of the carving windows, the
// serving of parsers left behind by the windows and the filing of what is found.
#include <vector>

#include "FileParser/CDRFileParserTable.h"
#include "FileSystem/IDRFileSystem.h"
#include "FuzzDevice.h"
#include "Scaner/IDRScanner.h"
#include "TarskBased/TarskTime.h"
#include "productadaptermac/DREngineWiring.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (InitFileParser(), InstallEngine(), true);
    (void)registered;
    std::vector<uint8_t> bytes = WholeSectors(data, size);
    if (bytes.empty()) return 0;
    const unsigned long long sectors = bytes.size() / 512;
    CDRRefPtr<IDRDevice> device = MakeFuzzVolume(std::move(bytes));
    CDRRefPtr<IDRFileSystem> disk = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemWholeDisk, device.Get(), nullptr, 0, sectors, 0, nullptr, 0));
    CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(device.Get()));
    if (!disk || !scanner) return 0;
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(scanner->Scan(kScanTypeFull, disk.Get()));
    if (!task) return 0;
    task->StartTask();
    task->Wait(kTarskInfinite);
    return 0;
}
