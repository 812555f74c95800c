// Opening libSetting stores in tests; Free runs when the pointer goes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ISetting2.h"
#include "SettingTestFiles.h"

struct SettingFree {
    void operator()(ISetting2* setting) const { setting->Free(); }
};
using SettingPtr = std::unique_ptr<ISetting2, SettingFree>;

enum { kIni = 0, kXml = 1 };
enum { kModeNone = 0, kModeSave = 1, kModeLoad = 2, kModeLoadSave = 3, kModeBoth = 4 };

inline SettingPtr OpenSetting(const std::string& path, int type, int mode)
{
    return SettingPtr(CreateSetting2(path.c_str(), type, mode));
}

// One settings file of the given form in a fresh folder.
template <int Type>
class CSettingFileTest : public testing::Test {
protected:
    SettingPtr Load(const std::string& fileBytes)
    {
        WriteBytes(Path(), fileBytes);
        return Reload();
    }
    SettingPtr Reload() { return OpenSetting(Path(), Type, kModeLoad); }
    std::string Path() const { return m_folder.File(Type == kIni ? "settings.ini" : "appconfig.en_US.xml"); }

    CTestFolder m_folder;
};
