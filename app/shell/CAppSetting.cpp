/*
 * Loads the product's configuration values from the XML file beside the executable into one
 * CAppSetting held by a static pointer. The constructor walks kKeys in order and stores each key's
 * file value, or its built-in text when the file lacks the key or holds it empty; only the version
 * is fixed in code. CreateAppSetting builds the instance, GetAppSetting hands it out and
 * ReleaseAppSetting destroys it.
 */
#include "CAppSetting.h"

#include "CAppDir.h"
#include "ISetting2.h"

namespace {

const char kGroup[] = "AppConfig";
// This value is not read from the file; AppVersion returns it even when no instance exists.
const char kAppVersion[] = "1.0.1.7";

// A member pointer per key lets one loop fill every string field of the object.
struct tagConfigKey {
    const char* key;
    std::string CAppSetting::*value;
    const char* builtIn;
};

// Read in this order; the deployment's file overrides any of them.
const tagConfigKey kKeys[] = {
    {"BRAND_KIND", &CAppSetting::m_brandKind, "zuvelarec"},
    {"VER_KIND", &CAppSetting::m_verKind, "retail"},
    {"PRODUCT_CODE", &CAppSetting::m_productCode, "dwepkultor"},
    {"PRODUCT_NAME", &CAppSetting::m_productName, "ZuvelarecMac版"},
    {"HOME_PAGE_URL", &CAppSetting::m_homePageUrl, "https://www.zuvelarec.example/mac/"},
    {"HELP_URL", &CAppSetting::m_helpUrl, "https://www.zuvelarec.example/mac/help/"},
    {"FEEDBACK_URL", &CAppSetting::m_feedbackUrl, "https://www.zuvelarec.example/feedback/"},
    {"CONTACTS_US_URL", &CAppSetting::m_contactsUsUrl, "https://www.zuvelarec.example/contact/"},
    {"OFFICIAL_WECHAT_URL", &CAppSetting::m_officialWechatUrl, "https://www.zuvelarec.example/wechat/"},
    {"OFFICIAL_WEIBO_URL", &CAppSetting::m_officialWeiboUrl, "https://www.zuvelarec.example/weibo/"},
    {"OFFICIAL_EMAIL_URL", &CAppSetting::m_officialEmailUrl, "support@zuvelarec.example"},
    {"LEGAL_STATEMENT_URL", &CAppSetting::m_legalStatementUrl, "https://www.zuvelarec.example/legal/"},
    {"USER_LICENSE_URL", &CAppSetting::m_userLicenseUrl, "https://www.zuvelarec.example/license/"},
    {"PRIVACY_POLICY_URL", &CAppSetting::m_privacyPolicyUrl, "https://www.zuvelarec.example/privacy/"},
    {"WELCOME_PAGE_URL", &CAppSetting::m_welcomePageUrl, "https://www.zuvelarec.example/mac/welcome/"},
    {"UNINSTALL_PAGE_URL", &CAppSetting::m_uninstallPageUrl, "https://www.zuvelarec.example/mac/uninstall/"},
    {"INFO_STUDIO_DESCRIBE", &CAppSetting::m_infoStudioDescribe, "Zuvelarec Software"},
    {"INFO_COPYRIGHT", &CAppSetting::m_infoCopyright, "Copyright © Zuvelarec Software. All rights reserved."},
    {"BRAND_HOME_PAGE_URL", &CAppSetting::m_brandHomePageUrl, "https://www.zuvelarec.example/"},
    {"APPLE_RECOVERY_DOWNLOAD_URL", &CAppSetting::m_appleRecoveryDownloadUrl,
     "https://www.zuvelarec.example/phone/download/"},
    {"ANDROID_RECOVERY_HOME_PAGE_URL", &CAppSetting::m_androidRecoveryHomePageUrl,
     "https://www.zuvelarec.example/android/"},
    {"APPLE_RECOVERY_NAME", &CAppSetting::m_appleRecoveryName, ""},
    {"APPLE_RECOVERY_DESCRIBE", &CAppSetting::m_appleRecoveryDescribe, ""},
    {"APPLE_RECOVERY_IMAGE", &CAppSetting::m_appleRecoveryImage, ""},
    {"APPLE_RECOVERY_GUID", &CAppSetting::m_appleRecoveryGuid, ""},
    {"ANDROID_RECOVERY_NAME", &CAppSetting::m_androidRecoveryName, ""},
    {"ANDROID_RECOVERY_DESCRIBE", &CAppSetting::m_androidRecoveryDescribe, ""},
    {"ANDROID_RECOVERY_IMAGE", &CAppSetting::m_androidRecoveryImage, ""},
    {"ANDROID_RECOVERY_GUID", &CAppSetting::m_androidRecoveryGuid, ""},
    {"EXPORT_HELP_PAGE_URL", &CAppSetting::m_exportHelpPageUrl, "https://www.zuvelarec.example/mac/help/export/"},
    {"NO_DATA_PAGE_URL", &CAppSetting::m_noDataPageUrl, "https://www.zuvelarec.example/mac/help/no-data/"},
    {"SUPPORT_HOST", &CAppSetting::m_supportHost, ""},
    {"USER_CENTER_HOST", &CAppSetting::m_userCenterHost, ""},
    {"ANALYTICS_HOST", &CAppSetting::m_analyticsHost, ""},
};

}  // namespace

std::unique_ptr<CAppSetting> CAppSetting::m_instance;

CAppSetting::CAppSetting(const std::string& configPath)
{
    // Read-only XML store: the file is read now and never written.
    ISetting2* store = CreateSetting2(configPath.c_str(), 1, 2);
    // Example: a file with an empty PRODUCT_CODE and no SUPPORT_HOST leaves m_productCode at
    // "dwepkultor" and m_supportHost empty, which CreateQuillon then passes on as an empty host.
    for (const tagConfigKey& key : kKeys) {
        // When the store could not be created, value is null and every field gets its built-in
        // text.
        const char* value = store ? store->GetString(kGroup, key.key, "") : nullptr;
        // A key missing from the file and a key stored empty are alike.
        this->*key.value = (value && *value) ? value : key.builtIn;
    }
    m_appVersion = kAppVersion;
    // The store is freed only after the loop: assigning a const char* to a std::string copies the
    // text, so the fields outlive the store.
    if (store) store->Free();
}

bool CAppSetting::CreateAppSetting()
{
    // Each call replaces any earlier instance, so a pointer taken from GetAppSetting before the
    // call no longer points to a live object; the result is always true.
    m_instance = std::make_unique<CAppSetting>(CAppDir::GetAppConfigureFilePath());
    return true;
}

CAppSetting* CAppSetting::GetAppSetting() { return m_instance.get(); }

// Afterwards GetAppSetting returns null, which CreateQuillon checks for.
void CAppSetting::ReleaseAppSetting() { m_instance.reset(); }

const char* CAppSetting::AppVersion() { return kAppVersion; }
