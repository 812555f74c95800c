/*
 * Registers a thumbnail with a JSON POST of id, full name and storage code to path 3. It sends the
 * token line and passes false for needData.
 */
#include "CKVQUploadThumbTask.h"

#include <json/json.h>

#include "CKVQTokenHeader.h"

CKVQUploadThumbTask::CKVQUploadThumbTask(const CServerSetting& setting, IKVQToken* token, const char* id,
                                         const char* fullName, const char* storageCode)
    : CKVQPostProtocolTask(false, setting.GetHost(), *setting.GetPort(), setting.GetUrl(3), setting.GetApiVersion(),
                           *setting.HasSSL(), HeaderLinesWithToken(setting, token))
{
    Json::Value body;
    // A null id is sent as an empty string.
    body["id"] = id != nullptr ? id : "";
    body["fullName"] = fullName;
    body["storageCode"] = storageCode;
    SetPostJson(true);
    SetJsonBody(body.toStyledString());
}
