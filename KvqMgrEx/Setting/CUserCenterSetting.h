// Server values of the "UC_GLOBAL" and "UC_URL" sections.
#pragma once

#include "CServerSetting.h"

class CUserCenterSetting : public CServerSetting {
public:
    CUserCenterSetting(ISetting2* store, const char* appCode);
};
