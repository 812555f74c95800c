/*
 * Runs a GET task. With a connection and a composed URL, it sends the GET with the task's header
 * lines through the network object; otherwise it records a failure code. It then resets the
 * network request and completes the task, also after an exception.
 */
#include "CKVQGetProtocolTask.h"

#include "skiff/INetworkAccess.h"

CKVQGetProtocolTask::CKVQGetProtocolTask(bool needData, bool ssl, std::string headerLines)
    : CKVQBaseTask(needData, std::move(headerLines)), m_ssl(UsesHttps(ssl))
{
}

void CKVQGetProtocolTask::Run(INetworkAccess* network)
{
    try {
        const tagNetConnInfo* connection = Connection();
        if (connection == nullptr) {
            SetCode(KVQ_OTHER_FAILURE);
        } else if (m_url.empty()) {
            SetCode(KVQ_BUILD_FAILED);
        } else {
            SendAndRead(network, [&](int* replyLength, int timeoutMs) {
                return network->Get(connection, m_url.c_str(), replyLength, HeaderLines(), timeoutMs);
            });
        }
    } catch (...) {
        // A code already set by the failed step is kept; only a task still marked as a success
        // becomes another failure.
        if (GetErrCode() == KVQ_SUCCESS) SetCode(KVQ_OTHER_FAILURE);
    }
    network->ResetRequest();
    Complete();
}
