/*
 * Composes the home-page GET and turns its reply into a record-URL result. The URL is built from
 * scheme, host, port and path 4, and the headers carry the token line. The personal and share
 * addresses become the centre and share URLs.
 */
#include "CKVQOpenHomePageTask.h"

#include <json/json.h>

#include "CKVQData.h"
#include "CKVQRecordUrlInfo.h"
#include "CKVQTokenHeader.h"
#include "JsonText.h"

namespace {
constexpr int kHomePagePath = 4;
constexpr int kUrlInfoType = 19;
}  // namespace

CKVQOpenHomePageTask::CKVQOpenHomePageTask(const CServerSetting& setting, IKVQToken* token)
    : CKVQGetProtocolTask(true, *setting.HasSSL(), HeaderLinesWithToken(setting, token))
{
    SetUrl(std::string(Scheme()) + setting.GetHost() + ":" + std::to_string(*setting.GetPort()) +
           setting.GetUrl(kHomePagePath));
}

bool CKVQOpenHomePageTask::ParseRes(Json::Value& data)
{
    auto info = std::make_unique<CKVQRecordUrlInfo>();
    std::string text;
    TakeJsonString(data, "personalUrl", text);
    info->SetCenterUrl(text);
    // Cleared so the share URL never starts from the personal URL's text.
    text.clear();
    TakeJsonString(data, "shareUrl", text);
    info->SetShareUrl(text);
    SetResult(new CKVQData<CKVQRecordUrlInfo>(kUrlInfoType, std::move(info)));
    return true;
}
