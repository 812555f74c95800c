/*
 * Reads URL indexes 1 and 2, without the MP id.
 */
#include "CDataTrackSetting.h"

CDataTrackSetting::CDataTrackSetting(ISetting2* store, const char* appCode)
{
    Read(store, appCode, "DT_GLOBAL", "DT_URL", {{"1", 1}, {"2", 2}}, false);
}
