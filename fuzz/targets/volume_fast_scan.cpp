// The input as a volume image (a copy of one partition, a memory card
// without a partition table) on a device in memory: the file system its boot
// sector names, fast-scanned through the scanner, and every file of the
// results read as the recovery reads it.
#include "Scaner/IDRScanner.h"
#include "VolumeScan.h"
#include "productadaptermac/DREngineWiring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool wired = (NORV::InstallEngine(), true);
    (void)wired;
    ScanVolumeImage(data, size, NORV::kScanTypeFastScan);
    return 0;
}
