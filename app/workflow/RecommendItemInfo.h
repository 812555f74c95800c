// One product tile of the recommendation page.
#pragma once

#include <QString>

#include <vector>

struct RecommendItemInfo {
    QString homePageUrl;  // the product's web site; empty for a downloadable product
    QString downloadUrl;  // the product's installer; empty for a web-site product
    QString productGuid;  // names the product's installation
    QString name;
    QString description;
    QString picturePath;  // application folder and a path under "/Resources/"; empty for none
    bool downloadable = false;
};

// The downloadable iOS-device product, then the Android-phone product, from
// the application configuration (empty fields while it names none).
std::vector<RecommendItemInfo> RecommendItems();
