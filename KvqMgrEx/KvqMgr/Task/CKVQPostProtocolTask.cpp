/*
 * Holds a POST task's target and body, builds the request bytes and runs the exchange.
 * BuildHttpData resets the network object's request state. It then builds one of two posts: the
 * JSON body when SetPostJson(true) was called, or each stored form field otherwise. Run sends
 * those bytes on the task's connection and records a failure code when there is no connection or
 * no request. Afterwards it frees the buffer, resets the request and completes the task.
 */
#include "CKVQPostProtocolTask.h"

#include "skiff/INetworkAccess.h"

CKVQPostProtocolTask::CKVQPostProtocolTask(bool needData, std::string host, uint16_t port, std::string path,
                                           std::string apiVersion, bool ssl, std::string headerLines)
    : CKVQBaseTask(needData, std::move(headerLines)),
      m_host(std::move(host)),
      m_port(port),
      m_path(std::move(path)),
      m_apiVersion(std::move(apiVersion)),
      m_ssl(ssl)
{
}

char* CKVQPostProtocolTask::BuildHttpData(INetworkAccess* network, int* length)
{
    try {
        network->ResetRequest();
        // The host from NetInfo wins over the host given at construction whenever NetInfo is
        // present.
        const char* host = NetInfo() != nullptr ? NetInfo()->host : m_host.c_str();
        if (m_json) {
            network->SetJsonBody(m_jsonBody.c_str());
            return network->BuildJsonPost(host, m_path.c_str(), m_apiVersion.c_str(), length, HeaderLines());
        }
        // m_fields is a std::map, so fields are added in ascending byte order of their names.
        for (const auto& field : m_fields) network->AddFormField(field.first.c_str(), field.second.c_str());
        return network->BuildFormPost(host, m_path.c_str(), m_apiVersion.c_str(), length, HeaderLines());
    } catch (...) {
        // Any exception while building turns into null, which Run records as KVQ_BUILD_FAILED.
        return nullptr;
    }
}

void CKVQPostProtocolTask::Run(INetworkAccess* network)
{
    char* request = nullptr;
    try {
        int length = 0;
        const tagNetConnInfo* connection = Connection();
        if (connection == nullptr) {
            SetCode(KVQ_OTHER_FAILURE);
        } else if ((request = BuildHttpData(network, &length)) == nullptr || length < 1) {
            SetCode(KVQ_BUILD_FAILED);
        } else {
            SendAndRead(network, [&](int* replyLength, int timeoutMs) {
                return network->SendRequest(connection, request, length, replyLength, timeoutMs);
            });
        }
    } catch (...) {
        if (GetErrCode() == KVQ_SUCCESS) SetCode(KVQ_OTHER_FAILURE);
    }
    // Freed through the network object that built it, both after the exchange and after an
    // exception.
    network->FreeBuffer(request);
    network->ResetRequest();
    Complete();
}
