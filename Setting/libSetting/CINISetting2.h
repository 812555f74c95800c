// The store of libSetting kept in an INI file (see IniText.h for the text
// form): the file holds bytes, the store UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "CSetting2.h"
#include "IniText.h"

class CINISetting2 : public CSetting2 {
public:
    CINISetting2(const char* path, int mode) : CSetting2(path, mode) {}

protected:
    bool LoadFileImpl() override;
    bool SaveFileImpl() override;

private:
    // File bytes to UTF-8.
    static std::string TranslateC2SEx(std::string_view bytes);
    // UTF-8 to file bytes; nothing for text that is not valid UTF-8.
    static std::optional<std::string> TranslateS2CEx(const std::string& text, SettingCore::eIniField field);
};
