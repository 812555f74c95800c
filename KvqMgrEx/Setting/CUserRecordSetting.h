// Server values of the "RC_GLOBAL" and "RC_URL" sections.
#pragma once

#include "CServerSetting.h"

class CUserRecordSetting : public CServerSetting {
public:
    CUserRecordSetting(ISetting2* store, const char* appCode);
};
