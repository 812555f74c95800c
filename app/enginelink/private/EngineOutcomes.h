// How the engine's outcome codes of a copy read on the pages' rows: one
// table, which OutcomeReason and KeptOnDisk (CEngineRecovery.h) read too.
#pragma once

#include <cstdint>

#include "CEngineRecovery.h"

// The row outcome of an engine outcome code (kOutcome... of the engine's
// recovery records).
eOutcome EngineOutcome(int32_t result);
