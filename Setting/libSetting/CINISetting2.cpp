/*
 * Reads and writes the INI form of the libSetting store. Loading passes each header and key line
 * found by SettingCore::ReadIniFile to handlers that decode the file bytes to UTF-8 and add
 * sections and keys to m_store. Saving formats every section with SettingCore::FormatIniFile,
 * encoding each text back to file bytes, and then replaces the file at the path.
 */
#include "CINISetting2.h"

#include "IniFile.h"
#include "SettingsFile.h"
#include "UnicodeText.h"
#include "VelmoraBasedCodec.h"

bool CINISetting2::LoadFileImpl()
{
    // Key lines that come before any header go to the General section, which is created when first
    // needed. A header whose name decodes to empty leaves the previous section current, so its
    // keys join that section.
    Store::Keys* current = nullptr;
    SettingCore::IniLineHandlers handlers;
    handlers.onHeader = [&](std::string_view nameBytes) {
        std::string name = TranslateC2SEx(nameBytes);
        if (!name.empty()) current = &m_store.AddSection(name);
    };
    handlers.onKeyLine = [&](std::string_view keyBytes, std::string_view valueBytes) {
        if (current == nullptr) current = &m_store.AddSection(SettingCore::GeneralSection<char>());
        std::string key = TranslateC2SEx(keyBytes);
        if (!key.empty()) m_store.Put(*current, key, TranslateC2SEx(valueBytes));
    };
    return SettingCore::ReadIniFile(GetPath(), handlers);
}

bool CINISetting2::SaveFileImpl()
{
    std::optional<std::string> file = SettingCore::FormatIniFile(
        m_store.GetSections(),
        [](const std::string& text, SettingCore::eIniField field) { return TranslateS2CEx(text, field); });
    return file && SettingCore::ReplaceFile(GetPath(), *file);
}

std::string CINISetting2::TranslateC2SEx(std::string_view bytes)
{
    return VelmoraBased::wide_2_utf8(SettingCore::DecodeIniText(bytes, true).c_str());
}

std::optional<std::string> CINISetting2::TranslateS2CEx(const std::string& text, SettingCore::eIniField field)
{
    std::optional<std::wstring> chars = SettingCore::DecodeStrictUtf8(text);
    if (!chars) return std::nullopt;
    return SettingCore::EncodeIniText(*chars, field, true);
}
