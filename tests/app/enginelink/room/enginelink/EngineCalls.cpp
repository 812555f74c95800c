/*
 * Defines Start, returning 1 when GetScanDrive yields a non-null scan driver and 0 otherwise.
 */
#include "ProductAdapter/DRFacadeCalls.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

int Start() { return GetScanDrive() != nullptr; }
