// Sections of keys and values in sorted order, with the remembered index
// position that makes a walk over all sections and keys one step per call.
#pragma once

#include <iterator>
#include <map>
#include <string>

namespace SettingCore {

template <class Char>
class CSectionStore {
public:
    using String = std::basic_string<Char>;
    using Keys = std::map<String, String>;
    using Sections = std::map<String, Keys>;

    // Stands for every missing value.
    static const String& Empty()
    {
        static const String empty;
        return empty;
    }

    const Sections& GetSections() const { return m_sections; }

    int SectionCount() const { return static_cast<int>(m_sections.size()); }

    bool SeekSection(int section)
    {
        if (section < 0 || section >= SectionCount()) return false;
        if (m_sectionIndex < 0) {
            m_section = m_sections.begin();
            m_sectionIndex = 0;
            ForgetKey();
        }
        if (section != m_sectionIndex) {
            std::advance(m_section, section - m_sectionIndex);
            m_sectionIndex = section;
            ForgetKey();
        }
        return true;
    }

    bool SeekKey(int section, int key)
    {
        if (!SeekSection(section)) return false;
        const Keys& keys = m_section->second;
        if (key < 0 || key >= static_cast<int>(keys.size())) return false;
        if (m_keyIndex < 0) {
            m_key = keys.begin();
            m_keyIndex = 0;
        }
        std::advance(m_key, key - m_keyIndex);
        m_keyIndex = key;
        return true;
    }

    // Valid after a successful SeekSection / SeekKey.
    const String& SectionName() const { return m_section->first; }
    int KeyCount() const { return static_cast<int>(m_section->second.size()); }
    const String& KeyName() const { return m_key->first; }
    const String& KeyValue() const { return m_key->second; }

    const String& Lookup(const String& section, const String& key) const
    {
        auto found = m_sections.find(section);
        if (found == m_sections.end()) return Empty();
        auto value = found->second.find(key);
        return value == found->second.end() ? Empty() : value->second;
    }

    // Returns the section, created empty when missing.
    Keys& AddSection(const String& section)
    {
        auto found = m_sections.find(section);
        if (found != m_sections.end()) return found->second;
        ForgetPosition();
        return m_sections[section];
    }

    void Put(const String& section, const String& key, const String& value) { Put(AddSection(section), key, value); }

    // Inserts or replaces a key of a section returned by AddSection.
    void Put(Keys& keys, const String& key, const String& value)
    {
        auto found = keys.find(key);
        if (found != keys.end()) {
            found->second = value;
            return;
        }
        ForgetPosition();
        keys.emplace(key, value);
    }

    // The section stays, also when it has no keys left.
    bool Erase(const String& section, const String& key)
    {
        auto found = m_sections.find(section);
        if (found == m_sections.end() || found->second.erase(key) == 0) return false;
        ForgetPosition();
        return true;
    }

private:
    void ForgetKey() { m_keyIndex = -1; }
    void ForgetPosition()
    {
        m_sectionIndex = -1;
        ForgetKey();
    }

    Sections m_sections;
    typename Sections::iterator m_section;
    int m_sectionIndex = -1;
    typename Keys::const_iterator m_key;
    int m_keyIndex = -1;
};

}  // namespace SettingCore
