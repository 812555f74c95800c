// The user-settings object. It keeps nothing: the recovery folder a user
// picks is not remembered between runs.
#pragma once

#include <memory>
#include <string>

class CUserSetting {
public:
    static bool CreateUserSetting();
    // Null before creation and after release.
    static CUserSetting* GetUserSetting();
    static void ReleaseUserSetting();

    std::wstring GetOutputPath() const;
    int SetOutputPath(const std::wstring& path);

private:
    static std::unique_ptr<CUserSetting> m_instance;
};
