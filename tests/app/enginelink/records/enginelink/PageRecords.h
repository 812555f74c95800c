#pragma once

#include "ProductAdapter/DRExchangeRecords.h"
