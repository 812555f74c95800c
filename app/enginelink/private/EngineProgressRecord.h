// How the room reads the engine's progress record of a scan or a partition
// search, and of the rebuild of a scan's result trees, into what the pages show.
#pragma once

#include "EngineProgress.h"

struct tagProgessInfo;

// The record's figures as the engine gives them, done above the total
// included: pages bound what they draw. Only the rebuild's count is derived,
// and a left count above its total reads as nothing rebuilt.
EngineProgress ProgressFromRecord(const tagProgessInfo& record, bool running);
