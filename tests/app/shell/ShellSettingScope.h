// The application configuration for one test (built-in values: no file
// beside the test program), and a web-page opener that records addresses.
#pragma once

#include <string>
#include <vector>

#include "CAppSetting.h"
#include "WebPage.h"

class CShellSettingScope {
public:
    CShellSettingScope()
    {
        CAppSetting::CreateAppSetting();
        Opened().clear();
        SetWebPageOpener(&Record);
    }
    ~CShellSettingScope()
    {
        SetWebPageOpener(nullptr);
        CAppSetting::ReleaseAppSetting();
    }
    CShellSettingScope(const CShellSettingScope&) = delete;
    CShellSettingScope& operator=(const CShellSettingScope&) = delete;

    static std::vector<std::string>& Opened()
    {
        static std::vector<std::string> opened;
        return opened;
    }

private:
    static void Record(const char* url) { Opened().push_back(url); }
};
