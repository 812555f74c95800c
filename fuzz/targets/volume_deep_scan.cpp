// The input as a volume image on a device in memory, deep-scanned through the
// scanner (the fast scan of its file system, then every registered parser
// over the volume), and every file of the results read as the recovery
// reads it.
#include "FileParser/CDRFileParserTable.h"
#include "Scaner/IDRScanner.h"
#include "VolumeScan.h"
#include "productadaptermac/DREngineWiring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (NORV::InitFileParser(), NORV::InstallEngine(), true);
    (void)registered;
    ScanVolumeImage(data, size, NORV::kScanTypeFull);
    return 0;
}
