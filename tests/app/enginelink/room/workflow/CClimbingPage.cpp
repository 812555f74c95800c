#include "CClimbingPage.h"

#include "../../engine/ProductAdapter/DRProgressRecords.h"
