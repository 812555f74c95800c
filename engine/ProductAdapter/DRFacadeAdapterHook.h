// How the facade's plain functions reach the product adapter: the scan
// driver installs the lookup of its adapter when it is made; until then
// there is none and those functions answer none.
#pragma once

namespace NORV {

class IDRProductAdapter;

// The adapter, borrowed (the driver keeps it for the process's life), or null.
using DRFacadeAdapterLookup = IDRProductAdapter* (*)();

void SetFacadeAdapterLookup(DRFacadeAdapterLookup lookup);
// The adapter the installed lookup gives, or null.
IDRProductAdapter* GetFacadeAdapter();

}  // namespace NORV
