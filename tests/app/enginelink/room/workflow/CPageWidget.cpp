#include "CPageWidget.h"

#include "ProductAdapter/DRProgressRecords.h"
