#pragma once

#include "ProductAdapter/DRPageRecords.h"
