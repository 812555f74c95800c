/*
 * Checks the user-setting singleton's lifecycle: absent before CreateUserSetting, present after
 * it, absent again after ReleaseUserSetting, and an output path set through it reads back empty.
 */
#include "CUserSetting.h"

#include <gtest/gtest.h>

namespace {

TEST(CUserSetting, RecoveryFolderIsNotRemembered)
{
    EXPECT_EQ(CUserSetting::GetUserSetting(), nullptr);
    ASSERT_TRUE(CUserSetting::CreateUserSetting());
    CUserSetting* setting = CUserSetting::GetUserSetting();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->SetOutputPath(L"/media/backup/recovered"), 0);
    EXPECT_EQ(setting->GetOutputPath(), L"");
    CUserSetting::ReleaseUserSetting();
    EXPECT_EQ(CUserSetting::GetUserSetting(), nullptr);
}

}  // namespace
