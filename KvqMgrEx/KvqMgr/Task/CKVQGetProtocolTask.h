// A task that GETs a URL its concrete class composes.
#pragma once

#include <string>

#include "CKVQBaseTask.h"

class CKVQGetProtocolTask : public CKVQBaseTask {
public:
    void Run(INetworkAccess* network) override;
    const std::string& Url() const { return m_url; }

protected:
    CKVQGetProtocolTask(bool needData, bool ssl, std::string headerLines);

    void SetUrl(std::string url) { m_url = std::move(url); }
    // https:// whenever the request carries credentials (UsesHttps).
    const char* Scheme() const { return m_ssl ? "https://" : "http://"; }

private:
    bool m_ssl;
    std::string m_url;
};
