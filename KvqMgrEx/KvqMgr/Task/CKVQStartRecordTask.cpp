/*
 * Starts a recording entry with a JSON POST of the storage code and format to path 1 of the
 * settings, sending the token line. The reply's id, file name, full name and video name become a
 * start-info result of type 20.
 */
#include "CKVQStartRecordTask.h"

#include <json/json.h>

#include "CKVQData.h"
#include "CKVQRecordStartInfo.h"
#include "CKVQTokenHeader.h"
#include "JsonText.h"

CKVQStartRecordTask::CKVQStartRecordTask(const CServerSetting& setting, IKVQToken* token, const char* storageCode,
                                         const char* format)
    : CKVQPostProtocolTask(true, setting.GetHost(), *setting.GetPort(), setting.GetUrl(1), setting.GetApiVersion(),
                           *setting.HasSSL(), HeaderLinesWithToken(setting, token))
{
    Json::Value body;
    // The body is like {"storageCode":"s","format":"f"}.
    body["storageCode"] = storageCode;
    body["format"] = format;
    SetPostJson(true);
    SetJsonBody(body.toStyledString());
}

bool CKVQStartRecordTask::ParseRes(Json::Value& data)
{
    constexpr int kStartInfoType = 20;
    auto info = std::make_unique<CKVQRecordStartInfo>();
    std::string text;
    TakeJsonString(data, "id", text);
    info->SetId(text);
    // Cleared before each read so every field starts from an empty string.
    text.clear();
    TakeJsonString(data, "fileName", text);
    info->SetFileName(text);
    text.clear();
    TakeJsonString(data, "fullName", text);
    info->SetFullName(text);
    text.clear();
    TakeJsonString(data, "videoName", text);
    info->SetVideoName(text);
    // The result is set and true returned whichever of the four names the reply holds.
    SetResult(new CKVQData<CKVQRecordStartInfo>(kStartInfoType, std::move(info)));
    return true;
}
