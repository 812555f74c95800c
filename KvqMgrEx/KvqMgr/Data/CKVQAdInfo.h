// Advertisement attribution of an install report.
#pragma once

#include <string>

#include "IKVQPayloads.h"

// Getters return the members' c_str(), so an unset field reads as "" and never as null. A pointer
// stays valid until the matching setter runs or the object is destroyed.
class CKVQAdInfo : public IKVQAdInfo {
public:
    const char* GetDistinctId() override { return m_distinctId.c_str(); }
    const char* GetSessionId() override { return m_sessionId.c_str(); }
    const char* GetUtmContent() override { return m_utmContent.c_str(); }
    const char* GetUtmCampaign() override { return m_utmCampaign.c_str(); }
    const char* GetUtmMedium() override { return m_utmMedium.c_str(); }
    const char* GetUtmSource() override { return m_utmSource.c_str(); }
    const char* GetUtmTerm() override { return m_utmTerm.c_str(); }
    const char* GetBdVid() override { return m_bdVid.c_str(); }
    const char* GetUrlPath() override { return m_urlPath.c_str(); }
    // 0 until SetMatchType is called.
    int GetMatchType() override { return m_matchType; }

    // Each setter takes its argument by value and moves it in, so passing a temporary costs no
    // extra copy.
    void SetDistinctId(std::string value) { m_distinctId = std::move(value); }
    void SetSessionId(std::string value) { m_sessionId = std::move(value); }
    void SetUtmContent(std::string value) { m_utmContent = std::move(value); }
    void SetUtmCampaign(std::string value) { m_utmCampaign = std::move(value); }
    void SetUtmMedium(std::string value) { m_utmMedium = std::move(value); }
    void SetUtmSource(std::string value) { m_utmSource = std::move(value); }
    void SetUtmTerm(std::string value) { m_utmTerm = std::move(value); }
    void SetBdVid(std::string value) { m_bdVid = std::move(value); }
    void SetUrlPath(std::string value) { m_urlPath = std::move(value); }
    void SetMatchType(int value) { m_matchType = value; }

private:
    // These fields are plain storage; no setter checks or trims its text.
    std::string m_distinctId;
    std::string m_sessionId;
    std::string m_utmContent;
    std::string m_utmCampaign;
    std::string m_utmMedium;
    std::string m_utmSource;
    std::string m_utmTerm;
    std::string m_bdVid;
    std::string m_urlPath;
    int m_matchType = 0;
};
