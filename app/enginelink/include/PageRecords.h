// The engine's records whose names the pages' fixed signatures carry: the
// drive pages' disk and partition records, the file details the recovery
// dialog and its single-file copy take whole, and the search criteria; and
// the engine's word for why a source was lost, which a run's end tells. The
// one header of the room that offers an engine header, and it offers no
// other record; app.engine_room reads the list from it.
#pragma once

#include "ProductAdapter/DRPageRecords.h"
#include "Scaner/DRSourceLoss.h"
