/*
 * Builds the share-code request as a JSON POST to path 17 with the token line. The user strategy
 * code in the reply becomes a message result of type 5.
 */
#include "CKVQQueryShareCodeTask.h"

#include <json/json.h>

#include "CKVQData.h"
#include "CKVQMessage.h"
#include "CKVQTokenHeader.h"
#include "JsonText.h"

namespace {
constexpr int kShareCodePath = 17;
constexpr int kMessageType = 5;
}  // namespace

CKVQQueryShareCodeTask::CKVQQueryShareCodeTask(const CServerSetting& setting, IKVQToken* token,
                                               const char* strategyCode, const char* businessCode, const char* password,
                                               bool isDuplicateCreation)
    : CKVQPostProtocolTask(true, setting.GetHost(), *setting.GetPort(), setting.GetUrl(kShareCodePath),
                           setting.GetApiVersion(), *setting.HasSSL(), HeaderLinesWithToken(setting, token))
{
    Json::Value item;
    item["code"] = "password";
    // A null password is sent as an empty string.
    item["value"] = password != nullptr ? password : "";
    Json::Value body;
    body["strategyCode"] = strategyCode;
    body["businessCode"] = businessCode;
    body["isDuplicateCreation"] = isDuplicateCreation;
    // append turns "item" into an array with this one element. The body is then like
    // {"strategyCode":"s","businessCode":"b","isDuplicateCreation":false,"item":[{"code":"password","value":"p"}]}.
    body["item"].append(item);
    SetPostJson(true);
    SetJsonBody(body.toStyledString());
}

bool CKVQQueryShareCodeTask::ParseRes(Json::Value& data)
{
    std::string text;
    // A reply that is not an object, or lacks the key, fails through FailInvalid. A key whose
    // value ReadJsonText rejects fails with KVQ_OTHER_FAILURE instead.
    if (!data.isObject() || !data.isMember("userStrategyCode")) {
        FailInvalid();
        return false;
    }
    if (!ReadJsonText(data["userStrategyCode"], text)) {
        SetCode(KVQ_OTHER_FAILURE);
        return false;
    }
    SetResult(new CKVQData<CKVQMessage>(kMessageType, std::make_unique<CKVQMessage>(text)));
    return true;
}
