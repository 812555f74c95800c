// Server values of one service, read once from a pair of sections of the
// enciphered settings file and read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ISetting2;

class CServerSetting {
public:
    virtual ~CServerSetting() = default;

    const bool* HasSSL() const { return &m_ssl; }
    const std::string& GetMPID() const { return m_mpId; }
    const std::string& GetHost() const { return m_host; }
    const uint16_t* GetPort() const { return &m_port; }
    const std::string& GetApiVersion() const { return m_apiVersion; }
    // An empty text for an index the file does not provide.
    const std::string& GetUrl(int index) const;
    const std::string& GetCommonHeader() const { return m_commonHeader; }

    // The port as the leading decimal number, kept in 16 bits; 0 without digits.
    static uint16_t ParsePort(const std::string& text);
    // True when the text starts with "true" in any letter case.
    static bool ParseFlag(const std::string& text);

protected:
    // (file key, path index) pairs of the URL section.
    using UrlKeys = std::vector<std::pair<const char*, int>>;
    CServerSetting() = default;
    void Read(ISetting2* store, const char* appCode, const char* globalSection, const char* urlSection,
              const UrlKeys& urlKeys, bool readMpId);

private:
    bool m_ssl = true;
    std::string m_mpId;
    std::string m_host;
    uint16_t m_port = 443;
    std::string m_apiVersion;
    std::map<int, std::string> m_urls;
    std::string m_commonHeader;
    std::string m_noUrl;
};
