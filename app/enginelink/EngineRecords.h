// The engine's records a page holds or hands on as values (the drive of a
// scan, search criteria, a file's details, the recovery's outcome rows),
// offered through the room so that no page needs a header of the engine.
#pragma once

#include "ProductAdapter/DRAdapterRecords.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "ProductAdapter/DRRecoverRecords.h"
