// The user's recording pages.
#pragma once

#include <string>

#include "IKVQPayloads.h"

// Each getter's pointer stays valid until its setter replaces the string or the object is
// destroyed; unset fields read "".
class CKVQRecordUrlInfo : public IKVQRecordUrlInfo {
public:
    const char* GetShareUrl() override { return m_shareUrl.c_str(); }
    const char* GetCenterUrl() override { return m_centerUrl.c_str(); }

    void SetShareUrl(std::string value) { m_shareUrl = std::move(value); }
    void SetCenterUrl(std::string value) { m_centerUrl = std::move(value); }

private:
    std::string m_shareUrl;
    std::string m_centerUrl;
};
