// The application's configuration, read once from "appconfig.en_US.xml"
// (group "AppConfig"). A key that is missing or empty takes its built-in
// value. Read without a lock: nothing changes it after creation.
#pragma once

#include <memory>
#include <string>

class CAppSetting {
public:
    static bool CreateAppSetting();
    // Null before creation and after release.
    static CAppSetting* GetAppSetting();
    static void ReleaseAppSetting();
    static const char* AppVersion();

    // Reads the file at configPath; a missing or unreadable file gives every
    // built-in value.
    explicit CAppSetting(const std::string& configPath);

    std::string m_brandKind;
    std::string m_verKind;
    std::string m_productCode;
    std::string m_productName;
    std::string m_homePageUrl;
    std::string m_helpUrl;
    std::string m_feedbackUrl;
    std::string m_contactsUsUrl;
    std::string m_officialWechatUrl;
    std::string m_officialWeiboUrl;
    std::string m_officialEmailUrl;
    std::string m_legalStatementUrl;
    std::string m_userLicenseUrl;
    std::string m_privacyPolicyUrl;
    std::string m_welcomePageUrl;
    std::string m_uninstallPageUrl;
    std::string m_infoStudioDescribe;
    std::string m_infoCopyright;
    std::string m_appVersion;
    std::string m_brandHomePageUrl;
    std::string m_exportHelpPageUrl;
    std::string m_noDataPageUrl;
    std::string m_appleRecoveryDownloadUrl;
    std::string m_androidRecoveryHomePageUrl;
    // The two companion products the recommendation page offers; empty until
    // the deployment names them. Pictures are paths under "/Resources/".
    std::string m_appleRecoveryName;
    std::string m_appleRecoveryDescribe;
    std::string m_appleRecoveryImage;
    std::string m_appleRecoveryGuid;
    std::string m_androidRecoveryName;
    std::string m_androidRecoveryDescribe;
    std::string m_androidRecoveryImage;
    std::string m_androidRecoveryGuid;
    // Host of the install report, feature switches and update check (HTTPS,
    // port 443); empty until the deployment names one.
    std::string m_supportHost;
    // Host of the feedback requests (HTTPS, port 443); empty until the
    // deployment names one.
    std::string m_userCenterHost;
    // Host of the analytics events (port 8106); empty until the deployment
    // names one, and nothing is sent while it is.
    std::string m_analyticsHost;

private:
    static std::unique_ptr<CAppSetting> m_instance;
};
