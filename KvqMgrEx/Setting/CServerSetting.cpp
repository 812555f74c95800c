/*
 * Deciphers one service's server values from the settings store into fields that keep their
 * defaults (TLS on, port 443) whenever a key is absent, empty or fails to decipher. A subclass
 * constructor calls Read once with its section names and URL keys. Afterwards the getters only
 * return references to fields or map entries, with m_noUrl standing in for any unknown URL index.
 */
#include "CServerSetting.h"

#include <cctype>
#include <cstring>

#include "ISetting2.h"
#include "VelmoraBasedCipher.h"

namespace {

// A value that is missing or empty leaves the field alone. A value that does
// not decipher leaves it alone too: a broken file must not turn TLS off.
bool ReadValue(ISetting2* store, const char* appCode, const char* section, const char* key, std::string& out)
{
    // The null default lets a missing key be told apart from a present one.
    const char* value = store->GetString(section, key, nullptr);
    if (value == nullptr || *value == '\0') return false;
    std::string plain = VelmoraBased::velmora_decode(value, static_cast<int>(std::strlen(value)), appCode, 0);
    if (plain.empty()) return false;
    out = plain;
    return true;
}

}  // namespace

const std::string& CServerSetting::GetUrl(int index) const
{
    auto found = m_urls.find(index);
    return found == m_urls.end() ? m_noUrl : found->second;
}

uint16_t CServerSetting::ParsePort(const std::string& text)
{
    uint32_t value = 0;
    for (size_t i = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Masking at each step keeps 16 bits: "70000" yields 4464, and "8080x" stops at the x and
        // yields 8080.
        value = (value * 10 + static_cast<uint32_t>(text[i] - '0')) & 0xFFFFu;
    }
    return static_cast<uint16_t>(value);
}

bool CServerSetting::ParseFlag(const std::string& text)
{
    static const char kTrue[] = "true";
    // Only the first four letters count: "TRUE" and "trueish" give true, while "yes" and "1" give
    // false.
    if (text.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != kTrue[i]) return false;
    }
    return true;
}

void CServerSetting::Read(ISetting2* store, const char* appCode, const char* globalSection, const char* urlSection,
                          const UrlKeys& urlKeys, bool readMpId)
{
    std::string text;
    if (store != nullptr && appCode != nullptr) {
        ReadValue(store, appCode, globalSection, "1", m_host);
        if (ReadValue(store, appCode, globalSection, "2", text)) m_port = ParsePort(text);
        ReadValue(store, appCode, globalSection, "3", m_apiVersion);
        if (ReadValue(store, appCode, globalSection, "4", text)) m_ssl = ParseFlag(text);
        if (readMpId) ReadValue(store, appCode, globalSection, "5", m_mpId);
        for (const auto& key : urlKeys) {
            if (ReadValue(store, appCode, urlSection, key.first, text)) m_urls[key.second] = text;
        }
    }
    // Built even without a store, so every setting has a header; a null code gives an empty value.
    m_commonHeader = std::string("uc-appCode: ") + (appCode != nullptr ? appCode : "") + "\r\n";
}
