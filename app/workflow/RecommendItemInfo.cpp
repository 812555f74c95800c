#include "RecommendItemInfo.h"

#include "CAppSetting.h"
#include "ShellWidgetSupport.h"

namespace {

// A value of the configuration, empty while none was read.
QString Value(std::string CAppSetting::*member)
{
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    return setting ? QString::fromStdString(setting->*member) : QString();
}

QString Picture(std::string CAppSetting::*member)
{
    const QString resource = Value(member);
    return resource.isEmpty() ? QString() : ShellResourcePath(resource.toUtf8().constData());
}

}  // namespace

std::vector<RecommendItemInfo> RecommendItems()
{
    RecommendItemInfo apple;
    apple.downloadUrl = Value(&CAppSetting::m_appleRecoveryDownloadUrl);
    apple.productGuid = Value(&CAppSetting::m_appleRecoveryGuid);
    apple.name = Value(&CAppSetting::m_appleRecoveryName);
    apple.description = Value(&CAppSetting::m_appleRecoveryDescribe);
    apple.picturePath = Picture(&CAppSetting::m_appleRecoveryImage);
    apple.downloadable = true;
    RecommendItemInfo android;
    android.homePageUrl = Value(&CAppSetting::m_androidRecoveryHomePageUrl);
    android.productGuid = Value(&CAppSetting::m_androidRecoveryGuid);
    android.name = Value(&CAppSetting::m_androidRecoveryName);
    android.description = Value(&CAppSetting::m_androidRecoveryDescribe);
    android.picturePath = Picture(&CAppSetting::m_androidRecoveryImage);
    return {apple, android};
}
