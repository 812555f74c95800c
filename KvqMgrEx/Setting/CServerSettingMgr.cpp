/*
 * Opens the settings store once, lets the three service settings read from it in order, then frees
 * it; if the store cannot be opened, all three stay null.
 */
#include "CServerSettingMgr.h"

#include "ISetting2.h"

CServerSettingMgr::CServerSettingMgr(const char* path, const char* appCode)
{
    constexpr int kIni = 0;
    constexpr int kReadOnce = 2;
    ISetting2* store = CreateSetting2(path, kIni, kReadOnce);
    if (store == nullptr) return;
    m_dataTrack = std::make_unique<CDataTrackSetting>(store, appCode);
    m_userRecord = std::make_unique<CUserRecordSetting>(store, appCode);
    m_userCenter = std::make_unique<CUserCenterSetting>(store, appCode);
    store->Free();
}
