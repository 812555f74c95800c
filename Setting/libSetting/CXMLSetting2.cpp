/*
 * Reads and writes the XML form of the libSetting store. ReadXmlFile gives the sections whose keys
 * are put into m_store, and FormatXmlFile renders every section for ReplaceFile. AcceptsName
 * admits only names that are valid UTF-8 and are XML names.
 */
#include "CXMLSetting2.h"

#include "SettingsFile.h"
#include "UnicodeText.h"
#include "XmlFile.h"

bool CXMLSetting2::LoadFileImpl()
{
    std::optional<std::vector<SettingCore::XmlSection>> sections = SettingCore::ReadXmlFile(GetPath());
    if (!sections) return false;
    for (const SettingCore::XmlSection& section : *sections) {
        auto& keys = m_store.AddSection(section.name);
        for (const auto& key : section.keys) m_store.Put(keys, key.first, key.second);
    }
    return true;
}

bool CXMLSetting2::SaveFileImpl()
{
    std::optional<std::string> file = SettingCore::FormatXmlFile(m_store.GetSections());
    return file && SettingCore::ReplaceFile(GetPath(), *file);
}

bool CXMLSetting2::AcceptsName(const std::string& name) const
{
    std::optional<std::wstring> chars = SettingCore::DecodeStrictUtf8(name);
    return chars && SettingCore::IsXmlName(*chars);
}
