// The exported machine-identifier functions over the process's identifier.
#include "CMachineId.h"
#include "xlo.h"
#include "xloConfig.h"

namespace {

xlo::CMachineId& ProcessMachineId()
{
    static xlo::CMachineId machineId;
    return machineId;
}

// Runs while the library loads, before any caller can ask.
__attribute__((constructor)) void ComputeMachineIdAtLoad()
{
    try {
        ProcessMachineId().Compute(xlo::CMidSources::Instance());
    } catch (...) {
    }
    // Records and distinct-id binding read the identifier through the
    // configuration, which lives in the static core.
    xlo::xloConfig::SetMachineIdSource(&xloMid);
}

}  // namespace

extern "C" {

const char* xloMid(void) { return ProcessMachineId().GetMid(); }

const char* xloMidEx(int version) { return ProcessMachineId().GetMidEx(version); }

void* xloMidInfo(void* destination)
{
    if (destination != nullptr) ProcessMachineId().CopyRecord(destination);
    return destination;
}

int xloSetMidVersion(unsigned int version) { return ProcessMachineId().SetMidVersion(version) ? 1 : 0; }

int xloMidValid(__xloHandle*) { return 1; }

}  // extern "C"
