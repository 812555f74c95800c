// The server values of every service, read once from the enciphered INI file.
#pragma once

#include <memory>

#include "CDataTrackSetting.h"
#include "CUserCenterSetting.h"
#include "CUserRecordSetting.h"

class CServerSettingMgr {
public:
    CServerSettingMgr(const char* path, const char* appCode);

    // Null when the store could not be created.
    CDataTrackSetting* GetDataTrackSetting() const { return m_dataTrack.get(); }
    CUserRecordSetting* GetUserRecordSetting() const { return m_userRecord.get(); }
    CUserCenterSetting* GetUserCenterSetting() const { return m_userCenter.get(); }

private:
    std::unique_ptr<CDataTrackSetting> m_dataTrack;
    std::unique_ptr<CUserRecordSetting> m_userRecord;
    std::unique_ptr<CUserCenterSetting> m_userCenter;
};
