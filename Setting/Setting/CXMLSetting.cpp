/*
 * Reads an XML file's sections into the store as wide text. It saves by rebuilding them as a UTF-8
 * map, formatting that and replacing the file.
 */
#include "CXMLSetting.h"

#include "SettingsFile.h"
#include "VelmoraBasedCodec.h"
#include "XmlFile.h"

namespace {

std::wstring Wide(const std::string& utf8) { return VelmoraBased::utf8_2_wide(utf8.c_str()); }
std::string Utf8(const std::wstring& text) { return VelmoraBased::wide_2_utf8(text.c_str()); }

}  // namespace

CXMLSetting::CXMLSetting(const wchar_t* path, bool saveOnFree) : CSetting(path, saveOnFree) { LoadFile(); }

void CXMLSetting::LoadFile()
{
    std::optional<std::vector<SettingCore::XmlSection>> sections = SettingCore::ReadXmlFile(GetPathUtf8());
    // Noted before the early return, so a file that failed to load is set aside at the next save.
    NoteLoad(sections.has_value());
    if (!sections) return;
    // The file's text is well-formed UTF-8, so each name and value converts whole.
    for (const SettingCore::XmlSection& section : *sections) {
        // Every element comes through here, including several of one name, as FormatXmlFile writes
        // for a large section.
        auto& keys = m_store.AddSection(Wide(section.name));
        for (const auto& key : section.keys) m_store.Put(keys, Wide(key.first), Wide(key.second));
    }
}

bool CXMLSetting::SaveFile()
{
    return SettingCore::Guarded(false, [&] {
        SettingCore::Utf8Sections sections;
        for (const auto& section : m_store.GetSections()) {
            // operator[] makes the section even when it has no keys, and the writer still gives it
            // one empty element.
            auto& keys = sections[Utf8(section.first)];
            // The std::map orders keys by their UTF-8 bytes, so attributes are written sorted, not
            // in store order.
            for (const auto& key : section.second) keys.emplace(Utf8(key.first), Utf8(key.second));
        }
        std::optional<std::string> file = SettingCore::FormatXmlFile(sections);
        return file && ClearWayForSave() && SettingCore::ReplaceFile(GetPathUtf8(), *file);
    });
}

// Only XML names enter the store, so every section and key can be written as an element or
// attribute that reads back.
bool CXMLSetting::AcceptsName(const std::wstring& name) const { return SettingCore::IsXmlName(name); }
