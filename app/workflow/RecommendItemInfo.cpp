#include "RecommendItemInfo.h"

#include "CAppSetting.h"
#include "ShellWidgetSupport.h"

namespace {

using Key = std::string CAppSetting::*;

// The configuration keys of one product.
struct tagProductKeys {
    Key address;  // the installer of a downloadable product, else the web site
    Key guid;
    Key name;
    Key describe;
    Key image;
    bool downloadable;
};

// clang-format off
const tagProductKeys kProducts[] = {
    {&CAppSetting::m_appleRecoveryDownloadUrl, &CAppSetting::m_appleRecoveryGuid, &CAppSetting::m_appleRecoveryName,
     &CAppSetting::m_appleRecoveryDescribe, &CAppSetting::m_appleRecoveryImage, true},
    {&CAppSetting::m_androidRecoveryHomePageUrl, &CAppSetting::m_androidRecoveryGuid,
     &CAppSetting::m_androidRecoveryName, &CAppSetting::m_androidRecoveryDescribe,
     &CAppSetting::m_androidRecoveryImage, false},
};
// clang-format on

// A value of the configuration, empty while none was read.
QString Value(Key key)
{
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    return setting ? QString::fromStdString(setting->*key) : QString();
}

}  // namespace

std::vector<RecommendItemInfo> RecommendItems()
{
    std::vector<RecommendItemInfo> items;
    for (const tagProductKeys& keys : kProducts) {
        RecommendItemInfo info;
        (keys.downloadable ? info.downloadUrl : info.homePageUrl) = Value(keys.address);
        info.productGuid = Value(keys.guid);
        info.name = Value(keys.name);
        // A product without a name is nothing to recommend: no blank tile.
        if (info.name.isEmpty()) continue;
        info.description = Value(keys.describe);
        const QString image = Value(keys.image);
        if (!image.isEmpty()) info.picturePath = ShellResourcePath(image.toUtf8().constData());
        info.downloadable = keys.downloadable;
        items.push_back(info);
    }
    return items;
}
