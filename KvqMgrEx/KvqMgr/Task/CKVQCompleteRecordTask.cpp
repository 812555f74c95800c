/*
 * Builds the JSON body that reports a finished recording. The reply needs no data member, so a
 * success code alone completes the task.
 */
#include "CKVQCompleteRecordTask.h"

#include <json/json.h>

#include "CKVQTokenHeader.h"

CKVQCompleteRecordTask::CKVQCompleteRecordTask(const CServerSetting& setting, IKVQToken* token, const char* id,
                                               int fileSize, int duration, const char* spec)
    : CKVQPostProtocolTask(false, setting.GetHost(), *setting.GetPort(), setting.GetUrl(2), setting.GetApiVersion(),
                           *setting.HasSSL(), HeaderLinesWithToken(setting, token))
{
    Json::Value body;
    body["id"] = id != nullptr ? id : "";
    body["fileSize"] = fileSize;
    body["duration"] = duration;
    // spec is added only when it is not empty.
    if (spec != nullptr && *spec != '\0') body["spec"] = spec;
    SetPostJson(true);
    SetJsonBody(body.toStyledString());
}
