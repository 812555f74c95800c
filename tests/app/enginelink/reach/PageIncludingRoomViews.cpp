// A page that includes a header of the room's own by its bare name.
#include "CDataScanWidget.h"
#include "EngineViews.h"
