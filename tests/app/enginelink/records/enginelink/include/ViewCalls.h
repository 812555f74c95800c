#pragma once

#include "EngineViews.h"
