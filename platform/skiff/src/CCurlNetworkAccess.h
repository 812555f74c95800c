// The HTTP access object over libcurl. Requests go out only through libcurl's
// own HTTP layer: a request text handed in whole is taken apart and replayed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skiff/HttpRequestText.h"
#include "skiff/INetworkAccess.h"

namespace skiff {

class CCurlNetworkAccess final : public INetworkAccess {
public:
    // caFile: PEM certificate authorities to trust; empty for the system's store.
    explicit CCurlNetworkAccess(std::string caFile);

    char* PostToHost(const char* host, int port, const char* request, int requestLength, int* replyLength,
                     int timeoutMs, int secure) override;
    void AddFormField(const char* name, const char* value) override;
    void SetJsonBody(const char* json) override;
    void ResetRequest() override;
    char* BuildFormPost(const char* host, const char* path, const char* apiVersion, int* requestLength,
                        const char* headerLines) override;
    char* BuildJsonPost(const char* host, const char* path, const char* apiVersion, int* requestLength,
                        const char* headerLines) override;
    void FreeBuffer(char* buffer) override;
    void Release() override;
    char* SendRequest(const tagNetConnInfo* connection, const char* request, int requestLength, int* replyLength,
                      int timeoutMs) override;
    char* Get(const tagNetConnInfo* connection, const char* url, int* replyLength, const char* headerLines,
              int timeoutMs) override;

private:
    ~CCurlNetworkAccess() = default;

    char* GetUrl(const tagNetConnInfo* connection, const std::string& url, int* replyLength, const char* headerLines,
                 int timeoutMs) const;
    char* Replay(const std::string& host, int port, bool secure, const char* request, int requestLength,
                 int* replyLength, int timeoutMs) const;
    // A POST of body, or a GET when body is null.
    char* Perform(const std::string& url, const std::vector<std::string>& headerLines, const std::string* body,
                  int* replyLength, int timeoutMs) const;
    char* BuildPost(const char* host, const char* path, const char* apiVersion, int* requestLength,
                    const char* headerLines, const std::string& contentType, const std::string& body) const;
    std::string FormBody() const;

    std::string m_caFile;
    std::vector<std::pair<std::string, std::string>> m_formFields;
    std::string m_jsonBody;
};

}  // namespace skiff
