// A page that includes an engine header the room keeps to itself; built only
// by the test that expects its compile to fail.
#include "CDataScanWidget.h"
#include "Device/CDRDevice.h"
#include "ResultTrees.h"
