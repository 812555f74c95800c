/*
 * Sends the install report using integer reply codes, with two attempts of 3000 ms each, and reads
 * the reply's data into an attribution record. After a successful run the record is passed to the
 * hook that the creator supplied.
 */
#include "CKVQGetAdInfoTask.h"

#include <json/json.h>

#include "CKVQAdInfo.h"
#include "CKVQData.h"
#include "JsonText.h"

namespace {

constexpr int kInstallPath = 1;
constexpr int kAttempts = 2;
constexpr int kTimeoutMs = 3000;
constexpr int kAdInfoType = 16;

// A member read as text when present; false for an array or an object.
bool ReadMember(const Json::Value& data, const char* name, void (CKVQAdInfo::*set)(std::string), CKVQAdInfo& info)
{
    // An absent member is not an error; it just leaves the field unset.
    if (!data.isMember(name)) return true;
    std::string text;
    if (!ReadJsonText(data[name], text)) return false;
    (info.*set)(std::move(text));
    return true;
}

}  // namespace

CKVQGetAdInfoTask::CKVQGetAdInfoTask(const CServerSetting& setting, Hook hook, void* hookContext)
    : CKVQPostProtocolTask(true, setting.GetHost(), *setting.GetPort(), setting.GetUrl(kInstallPath),
                           setting.GetApiVersion(), *setting.HasSSL(), setting.GetCommonHeader()),
      m_hook(hook),
      m_hookContext(hookContext)
{
    UseIntegerCodes();
    SetAttempts(kAttempts, kTimeoutMs);
}

bool CKVQGetAdInfoTask::ParseRes(Json::Value& data)
{
    auto info = std::make_unique<CKVQAdInfo>();
    // A null data member is accepted and gives an empty attribution; any other value that is not
    // an object fails.
    bool readable = data.isObject() || data.isNull();
    if (data.isObject()) {
        readable = ReadMember(data, "distinct_id", &CKVQAdInfo::SetDistinctId, *info) &&
                   ReadMember(data, "session_id", &CKVQAdInfo::SetSessionId, *info) &&
                   ReadMember(data, "utm_content", &CKVQAdInfo::SetUtmContent, *info) &&
                   ReadMember(data, "utm_campaign", &CKVQAdInfo::SetUtmCampaign, *info) &&
                   ReadMember(data, "utm_medium", &CKVQAdInfo::SetUtmMedium, *info) &&
                   ReadMember(data, "utm_source", &CKVQAdInfo::SetUtmSource, *info) &&
                   ReadMember(data, "utm_term", &CKVQAdInfo::SetUtmTerm, *info) &&
                   ReadMember(data, "bd_vid", &CKVQAdInfo::SetBdVid, *info) &&
                   ReadMember(data, "url_path", &CKVQAdInfo::SetUrlPath, *info);
        // match_result is read only when it is an integer; any other type is skipped without
        // failing.
        if (data.isMember("match_result") && data["match_result"].isInt())
            info->SetMatchType(data["match_result"].asInt());
    }
    if (!readable) {
        FailInvalid();
        return false;
    }
    SetResult(new CKVQData<CKVQAdInfo>(kAdInfoType, std::move(info)));
    return true;
}

void CKVQGetAdInfoTask::OnSucceeded()
{
    // GetData adds a reference for the hook's call and it is released right after. A hook that
    // wants to keep the record must take its own copy or reference.
    IKVQData* result = GetData();
    if (m_hook != nullptr) m_hook(m_hookContext, result);
    if (result != nullptr) result->Release();
}
