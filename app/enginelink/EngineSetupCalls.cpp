/*
 * Thin setup calls into the engine: loading zlib, handing out the node-label setter, setting
 * fragment merging and relaunching as root.
 */
#include "EngineSetupCalls.h"

#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "productadaptermac/DRRootAuthor.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace EngineLink {

void LoadSystemZlib() { NORV::InitCompressZLib(NORV::kZlibSoname); }

NodeLabelSetter NodeLabelSetterOfEngine() { return &NORV::SetTransString; }

void SetFragmentMerge(bool merge)
{
    // Does nothing when there is no driver; merge maps to 1, otherwise to 0.
    if (IDataRecoveryScanDriver* driver = GetScanDrive())
        driver->SetFragmentConfig(static_cast<CONFIG_FRAGMENT_REBUILD>(merge ? 1 : 0));
}

void RelaunchAsRoot(const char* path) { GetRootAuthorWithOld(path); }

}  // namespace EngineLink
