/*
 * Reads URL indexes 16 and 17 and the MP id.
 */
#include "CUserCenterSetting.h"

CUserCenterSetting::CUserCenterSetting(ISetting2* store, const char* appCode)
{
    Read(store, appCode, "UC_GLOBAL", "UC_URL", {{"16", 16}, {"17", 17}}, true);
}
