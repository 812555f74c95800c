// The reads, writes and index access that both generations of the settings
// store share; Interface is the generation's interface and Char its text
// (UTF-8 bytes or wide characters). A null section means "General"; the
// store has no lock, so one thread uses it at a time.
#pragma once

#include <string>
#include <type_traits>

#include "SectionStore.h"
#include "SettingGuard.h"
#include "TypedText.h"
#include "UnicodeText.h"

namespace SettingCore {

// The section that a null section pointer stands for, given once for narrow and once for wide
// text.
template <class Char>
const Char* GeneralSection();
template <>
inline const char* GeneralSection<char>()
{
    return "General";
}
template <>
inline const wchar_t* GeneralSection<wchar_t>()
{
    return L"General";
}

// Interface supplies the virtual methods overridden here; m_store does the storage, and a subclass
// may narrow AcceptsName for its file format.
template <class Interface, class Char>
class CSettingOperations : public Interface {
public:
    using String = std::basic_string<Char>;
    using Store = CSectionStore<Char>;

    // Left unguarded, since taking the size of a map does not throw.
    int GetSessionCount() override { return m_store.SectionCount(); }

    // The returned pointer points into the store, so adding or erasing a section or key may
    // invalidate it.
    const Char* GetSessionName(int section) override
    {
        return Guarded<const Char*>(nullptr,
                                    [&] { return SeekSession(section) ? m_store.SectionName().c_str() : nullptr; });
    }

    int GetSessionKeyCount(int section) override
    {
        // Walking sections 0, 1, 2 in order costs one step each, because the store keeps its
        // position between calls.
        return Guarded(0, [&] { return SeekSession(section) ? m_store.KeyCount() : 0; });
    }

    const Char* GetSessionKey(int section, int key) override
    {
        return Guarded<const Char*>(nullptr,
                                    [&] { return SeekSessionKey(section, key) ? m_store.KeyName().c_str() : nullptr; });
    }

    const Char* GetSessionValue(int section, int key) override
    {
        return Guarded<const Char*>(
            nullptr, [&] { return SeekSessionKey(section, key) ? m_store.KeyValue().c_str() : nullptr; });
    }

    // An empty stored value yields defaultValue, so a key set to "" reads the same as a missing
    // one; a returned stored pointer points into the store.
    const Char* GetString(const Char* section, const Char* key, const Char* defaultValue) override
    {
        return Guarded(defaultValue, [&] {
            const String& value = GetSessionKeyValue(section, key);
            return value.empty() ? defaultValue : value.c_str();
        });
    }

    long long GetInteger(const Char* section, const Char* key, const long long& defaultValue) override
    {
        return Guarded(defaultValue, [&] {
            const String& value = GetSessionKeyValue(section, key);
            // Only a non-empty value is parsed; text that ParseInteger cannot read gives whatever
            // it returns, not the default.
            return value.empty() ? defaultValue : ParseInteger(value.c_str());
        });
    }

    double GetDouble(const Char* section, const Char* key, const double& defaultValue) override
    {
        return Guarded(defaultValue, [&] {
            const String& value = GetSessionKeyValue(section, key);
            return value.empty() ? defaultValue : ParseDouble(value.c_str());
        });
    }

    bool GetBoolean(const Char* section, const Char* key, const bool& defaultValue) override
    {
        return Guarded(defaultValue, [&] {
            const String& value = GetSessionKeyValue(section, key);
            // Any non-empty value that IsFalseText does not accept reads as true.
            return value.empty() ? defaultValue : !IsFalseText(value.c_str());
        });
    }

    bool SetString(const Char* section, const Char* key, const Char* value) override
    {
        return Guarded(false, [&] { return SetSessionKeyValue(section, key, value); });
    }

    bool SetInteger(const Char* section, const Char* key, const long long& value) override
    {
        // The number is formatted as narrow text first, then stored through the same checks as
        // SetString.
        return SetTypedText(section, key, FormatInteger(value));
    }

    bool SetDouble(const Char* section, const Char* key, const double& value) override
    {
        return SetTypedText(section, key, FormatDouble(value));
    }

    bool SetBoolean(const Char* section, const Char* key, const bool& value) override
    {
        return SetTypedText(section, key, FormatBoolean(value));
    }

    bool DelKey(const Char* section, const Char* key) override
    {
        return Guarded(false, [&] {
            // Unlike reads and writes, which refuse an empty section name, a delete treats it like
            // null and goes to "General".
            if (key == nullptr || key[0] == 0) return false;
            if (section == nullptr || section[0] == 0) section = GeneralSection<Char>();
            return m_store.Erase(section, key);
        });
    }

    virtual ~CSettingOperations() = default;

protected:
    bool SeekSession(int section) { return m_store.SeekSection(section); }
    bool SeekSessionKey(int section, int key) { return m_store.SeekKey(section, key); }

    // The stored value, or the shared empty text. An empty section name finds
    // nothing.
    const String& GetSessionKeyValue(const Char* section, const Char* key) const
    {
        // Only null means "General"; an empty name goes on to the next check and finds nothing.
        if (section == nullptr) section = GeneralSection<Char>();
        if (section[0] == 0 || key == nullptr || key[0] == 0) return m_store.Empty();
        return m_store.Lookup(section, key);
    }

    // Inserts or replaces; refuses what the file could not hold and give back.
    bool SetSessionKeyValue(const Char* section, const Char* key, const Char* value)
    {
        if (section == nullptr) section = GeneralSection<Char>();
        if (section[0] == 0 || key == nullptr || key[0] == 0) return false;
        String name(section);
        String keyText(key);
        // A null value is stored as empty text, which later reads back as the caller's default.
        String valueText = value == nullptr ? String() : String(value);
        // Refuses texts that are not valid Unicode, since the file could not hold them and give
        // them back.
        if (!IsUnicodeText(name) || !IsUnicodeText(keyText) || !IsUnicodeText(valueText)) return false;
        // The value is not checked here; only the section name and the key are passed to
        // AcceptsName.
        if (!AcceptsName(name) || !AcceptsName(keyText)) return false;
        m_store.Put(name, keyText, valueText);
        return true;
    }

    // Whether the back-end's file can hold this section name or key.
    virtual bool AcceptsName(const String&) const { return true; }

    Store m_store;

private:
    bool SetTypedText(const Char* section, const Char* key, const std::string& text)
    {
        return Guarded(false, [&] {
            // Narrow stores take the formatted text as it is; wide stores first widen its ASCII
            // characters.
            if constexpr (std::is_same_v<Char, char>) {
                return SetSessionKeyValue(section, key, text.c_str());
            } else {
                return SetSessionKeyValue(section, key, WidenAscii(text).c_str());
            }
        });
    }
};

}  // namespace SettingCore
