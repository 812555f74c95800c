#include "CKVQGetProtocolTask.h"

#include "skiff/INetworkAccess.h"

CKVQGetProtocolTask::CKVQGetProtocolTask(bool needData, bool ssl, std::string headerLines)
    : CKVQBaseTask(needData, std::move(headerLines)), m_ssl(ssl)
{
}

void CKVQGetProtocolTask::Run(INetworkAccess* network)
{
    try {
        if (NetInfo() == nullptr) {
            SetCode(KVQ_OTHER_FAILURE);
        } else if (m_url.empty()) {
            SetCode(KVQ_BUILD_FAILED);
        } else {
            SendAndRead(network, [&](int* replyLength, int timeoutMs) {
                return network->Get(NetInfo(), m_url.c_str(), replyLength, HeaderLines(), timeoutMs);
            });
        }
    } catch (...) {
        if (GetErrCode() == KVQ_SUCCESS) SetCode(KVQ_OTHER_FAILURE);
    }
    network->ResetRequest();
    Complete();
}
