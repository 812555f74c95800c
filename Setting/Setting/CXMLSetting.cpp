#include "CXMLSetting.h"

#include "SettingsFile.h"
#include "UnicodeText.h"
#include "VelmoraBasedCodec.h"
#include "XmlFile.h"

namespace {

std::wstring Wide(const std::string& utf8) { return VelmoraBased::utf8_2_wide(utf8.c_str()); }
std::string Utf8(const std::wstring& text) { return VelmoraBased::wide_2_utf8(text.c_str()); }

}  // namespace

CXMLSetting::CXMLSetting(const wchar_t* path, bool saveOnFree) : CSetting(path, saveOnFree)
{
    LoadFile();
}

void CXMLSetting::LoadFile()
{
    std::optional<std::vector<SettingCore::XmlSection>> sections = SettingCore::ReadXmlFile(Utf8(GetPath()));
    if (!sections) return;
    for (const SettingCore::XmlSection& section : *sections) {
        // A name cut short at a bad byte could merge with another or be empty,
        // and an empty one would be saved as a file nothing reads back.
        std::optional<std::wstring> name = SettingCore::DecodeStrictUtf8(section.name);
        if (!name) continue;
        auto& keys = m_store.AddSection(*name);
        for (const auto& key : section.keys) {
            std::optional<std::wstring> keyName = SettingCore::DecodeStrictUtf8(key.first);
            if (keyName) m_store.Put(keys, *keyName, Wide(key.second));
        }
    }
}

bool CXMLSetting::SaveFile()
{
    return SettingCore::Guarded(false, [&] {
        SettingCore::Utf8Sections sections;
        for (const auto& section : m_store.GetSections()) {
            auto& keys = sections[Utf8(section.first)];
            for (const auto& key : section.second) keys.emplace(Utf8(key.first), Utf8(key.second));
        }
        return SettingCore::ReplaceFile(Utf8(GetPath()), SettingCore::FormatXmlFile(sections));
    });
}

bool CXMLSetting::AcceptsName(const std::wstring& name) const { return SettingCore::IsXmlName(name); }
