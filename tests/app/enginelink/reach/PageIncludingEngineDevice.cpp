// A page that includes an engine header outside the exchange.
#include "CDataScanWidget.h"
#include "Device/CDRDevice.h"
