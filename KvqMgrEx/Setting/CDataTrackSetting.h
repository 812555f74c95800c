// Server values of the "DT_GLOBAL" and "DT_URL" sections.
#pragma once

#include "CServerSetting.h"

class CDataTrackSetting : public CServerSetting {
public:
    CDataTrackSetting(ISetting2* store, const char* appCode);
};
