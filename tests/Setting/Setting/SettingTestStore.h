// Opening first-generation stores in a test folder.
#pragma once

#include <memory>
#include <string>

#include "ISetting.h"
#include "SettingTestFiles.h"

// Releases a store through its own Free rather than delete.
struct SettingFree {
    void operator()(ISetting* setting) const { setting->Free(); }
};
using SettingPtr = std::unique_ptr<ISetting, SettingFree>;

// Widens each byte to one wchar_t, which suits ASCII paths only.
inline std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A null result from CreateSetting yields an empty SettingPtr.
inline SettingPtr OpenSetting(const std::string& path, bool saveOnFree = false)
{
    return SettingPtr(CreateSetting(Wide(path).c_str(), saveOnFree));
}
