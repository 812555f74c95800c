// A page that includes an exchange header the models and the room keep to
// themselves.
#include "CDataScanWidget.h"
#include "ProductAdapter/DRProgressRecords.h"
