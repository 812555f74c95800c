#pragma once

#include "ProductAdapter/DRAdapterRecords.h"
