// A page that includes a header of the room's own by its folder.
#include "CDataScanWidget.h"
#include "private/EngineViews.h"
