/*
 * Loads an INI file into the store line by line and writes it back whole through SettingsFile's
 * replace. Headers open sections. Only values are decoded and encoded with their backslash
 * handling.
 */
#include "CINISetting.h"

#include "IniFile.h"
#include "SettingsFile.h"

using SettingCore::eIniField;

CINISetting::CINISetting(const wchar_t* path, bool saveOnFree) : CSetting(path, saveOnFree) { LoadFile(); }

void CINISetting::LoadFile()
{
    // Section that the next key line goes into; null until a header or the first key line with no
    // header.
    Store::Keys* current = nullptr;
    SettingCore::IniLineHandlers handlers;
    handlers.onHeader = [&](std::string_view name) {
        current = &m_store.AddSection(SettingCore::DecodeIniText(name, false));
    };
    handlers.onKeyLine = [&](std::string_view key, std::string_view value) {
        // A key before any header opens the general section; later keys reuse it through current.
        if (current == nullptr) current = &m_store.AddSection(SettingCore::GeneralSection<wchar_t>());
        m_store.Put(*current, SettingCore::DecodeIniText(key, false), SettingCore::DecodeIniText(value, true));
    };
    // ReadIniFile's result decides whether an existing file is moved aside before the first save.
    NoteLoad(SettingCore::ReadIniFile(GetPathUtf8(), handlers));
}

bool CINISetting::SaveFile()
{
    return SettingCore::Guarded(false, [&] {
        std::optional<std::string> file =
            SettingCore::FormatIniFile(m_store.GetSections(), [](const std::wstring& text, eIniField field) {
                return SettingCore::EncodeIniText(text, field, field == eIniField::Value);
            });
        // Nothing touches disk unless the text was formatted, and a failed clearing stops the save
        // before any replacement.
        return file && ClearWayForSave() && SettingCore::ReplaceFile(GetPathUtf8(), *file);
    });
}
