// A task that POSTs a form (fields in ascending byte order of their names)
// or a JSON body.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "CKVQBaseTask.h"

class CKVQPostProtocolTask : public CKVQBaseTask {
public:
    void Run(INetworkAccess* network) override;

protected:
    CKVQPostProtocolTask(bool needData, std::string host, uint16_t port, std::string path, std::string apiVersion,
                         bool ssl, std::string headerLines);

    void AddField(const std::string& name, const std::string& value) { m_fields[name] = value; }
    void SetPostJson(bool json) { m_json = json; }
    void SetJsonBody(std::string body) { m_jsonBody = std::move(body); }
    // The request bytes, freed through the network object; null when none.
    char* BuildHttpData(INetworkAccess* network, int* length);
    const std::string& Path() const { return m_path; }

private:
    std::string m_host;
    uint16_t m_port;
    std::string m_path;
    std::string m_apiVersion;
    bool m_ssl;
    std::map<std::string, std::string> m_fields;
    bool m_json = false;
    std::string m_jsonBody;
};
