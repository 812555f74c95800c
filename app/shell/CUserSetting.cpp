/*
 * One static owner holds the single instance.
 */
#include "CUserSetting.h"

std::unique_ptr<CUserSetting> CUserSetting::m_instance;

bool CUserSetting::CreateUserSetting()
{
    // A second call replaces the instance, and pointers to the old one dangle.
    m_instance = std::make_unique<CUserSetting>();
    return true;
}

CUserSetting* CUserSetting::GetUserSetting() { return m_instance.get(); }

void CUserSetting::ReleaseUserSetting() { m_instance.reset(); }

// Always empty; SetOutputPath ignores its path and returns 0.
std::wstring CUserSetting::GetOutputPath() const { return std::wstring(); }

int CUserSetting::SetOutputPath(const std::wstring&) { return 0; }
