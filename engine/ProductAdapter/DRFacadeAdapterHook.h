// How the facade's plain functions reach the product adapter of the scan
// driver, which lies above them: InstallEngine installs the driver's lookup;
// without a lookup, or while there is no driver, those functions answer none.
#pragma once

namespace NORV {

class IDRProductAdapter;

// The adapter, borrowed (the driver keeps it for the process's life), or null.
using DRFacadeAdapterLookup = IDRProductAdapter* (*)();

void SetFacadeAdapterLookup(DRFacadeAdapterLookup lookup);
DRFacadeAdapterLookup GetFacadeAdapterLookup();
// The adapter the installed lookup gives, or null.
IDRProductAdapter* GetFacadeAdapter();

}  // namespace NORV
