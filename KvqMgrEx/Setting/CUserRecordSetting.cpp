#include "CUserRecordSetting.h"

CUserRecordSetting::CUserRecordSetting(ISetting2* store, const char* appCode)
{
    // File key "3" is the completion path (2), file key "2" the thumbnail path (3).
    Read(store, appCode, "RC_GLOBAL", "RC_URL", {{"1", 1}, {"3", 2}, {"2", 3}, {"4", 4}, {"5", 5}}, true);
}
