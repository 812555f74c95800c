/*
 * Fetches the uninstall reasons with a GET of host, API version and path 16, with the app code
 * URL-encoded as the query. Each null or object element of the reply array becomes a reason with
 * an id and content.
 */
#include "CKVUninstallReasonTask.h"

#include <json/json.h>

#include "CKVQData.h"
#include "CKVQUninstallReasonsInfo.h"
#include "JsonText.h"
#include "VelmoraUrlEncode.h"

namespace {

constexpr int kReasonsPath = 16;
constexpr int kReasonsType = 17;

CKVQUninstallReasonInfo* CreateReasonInfoByJsonData(const Json::Value& element)
{
    auto* item = new CKVQUninstallReasonInfo();
    std::string text;
    TakeJsonString(element, "reasonId", text);
    item->SetReasonId(text);
    text.clear();
    TakeJsonString(element, "name", text);
    item->SetContent(text);
    return item;
}

}  // namespace

CKVUninstallReasonTask::CKVUninstallReasonTask(const CServerSetting& setting, const std::string& appCode)
    : CKVQGetProtocolTask(true, *setting.HasSSL(), setting.GetCommonHeader())
{
    SetUrl(std::string(Scheme()) + setting.GetHost() + setting.GetApiVersion() + setting.GetUrl(kReasonsPath) +
           "?appCode=" + VelmoraBased::velmora_url_encode(appCode));
}

bool CKVUninstallReasonTask::ParseRes(Json::Value& data)
{
    auto list = std::make_unique<CKVQUninstallReasonsInfo>();
    // Reply data that is not an array still yields a result, holding an empty list.
    if (data.isArray()) {
        for (const Json::Value& element : data) {
            // Elements of other types, such as strings or numbers, are skipped.
            if (element.isNull() || element.isObject()) list->AddReasonInfo(CreateReasonInfoByJsonData(element));
        }
    }
    SetResult(new CKVQData<CKVQUninstallReasonsInfo>(kReasonsType, std::move(list)));
    return true;
}
