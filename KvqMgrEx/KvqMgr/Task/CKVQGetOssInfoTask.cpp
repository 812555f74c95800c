/*
 * Requests object-storage credentials with a sealed body. Seal wraps the JSON body through the
 * Quillon object, and Run sends it once over the record that Connection() picks. ParseData checks
 * the plain reply code, then ParseRes opens the sealed data text, parses its business object and
 * stores a credentials record. Run calls Complete on every path, so each run ends through the
 * success-hook check and, unless it was stopped, the callback.
 */
#include "CKVQGetOssInfoTask.h"

#include <json/json.h>

#include <memory>

#include "CKVQData.h"
#include "CKVQOssInfo.h"
#include "IQuillon.h"
#include "JsonText.h"
#include "skiff/INetworkAccess.h"

namespace {

constexpr int kCredentialPath = 5;
constexpr int kOssInfoType = 18;

bool ParseJson(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
}

void FillFromBusiness(const Json::Value& business, CKVQOssInfo& info)
{
    // Only string members are taken; a missing or non-string member leaves its field unset.
    auto take = [&](const Json::Value& object, const char* name, void (CKVQOssInfo::*set)(std::string)) {
        if (object.isObject() && object.isMember(name) && object[name].isString()) (info.*set)(object[name].asString());
    };
    take(business, "accessKeyId", &CKVQOssInfo::SetAccessKeyId);
    take(business, "accessKeySecret", &CKVQOssInfo::SetAccessKeySecret);
    take(business, "securityToken", &CKVQOssInfo::SetSecurityToken);
    take(business, "baseDir", &CKVQOssInfo::SetBaseDir);
    if (business.isMember("duration") && business["duration"].isInt()) info.SetDuration(business["duration"].asInt());
    const Json::Value& storages = business["storages"];
    // Only the first storage entry is read; an empty or non-array storages value leaves those
    // fields unset.
    if (storages.isArray() && storages.size() > 0) {
        take(storages[0], "code", &CKVQOssInfo::SetStorageCode);
        take(storages[0], "bucket", &CKVQOssInfo::SetBucket);
        take(storages[0], "endpoint", &CKVQOssInfo::SetEndpoint);
    }
}

}  // namespace

CKVQGetOssInfoTask::CKVQGetOssInfoTask(const CServerSetting& setting, const std::string& appCode, const char* userId,
                                       Hook hook, void* hookContext)
    : CKVQPostProtocolTask(true, setting.GetHost(), *setting.GetPort(), setting.GetUrl(kCredentialPath),
                           setting.GetApiVersion(), *setting.HasSSL(), setting.GetCommonHeader()),
      m_host(setting.GetHost()),
      m_hook(hook),
      m_hookContext(hookContext)
{
    Json::Value body;
    body["appCode"] = appCode;
    body["userId"] = userId;
    m_body = body.toStyledString();
    // The code starts as KVQ_NO_REPLY, so a run that sends nothing reports that. ParseData
    // replaces it once a reply arrives.
    SetCode(KVQ_NO_REPLY);
}

std::string CKVQGetOssInfoTask::Seal() const
{
    IQuillon* quillon = GetQuillon();
    // An empty return means there is no sealed request, and Run then sends nothing.
    if (quillon == nullptr) return std::string();
    int length = 0;
    void* sealed = quillon->BuildHttpData(Path().c_str(), m_body.data(), static_cast<int>(m_body.size()), length,
                                          nullptr, m_host.c_str(), nullptr);
    if (sealed == nullptr) return std::string();
    std::string copy(static_cast<const char*>(sealed), length > 0 ? static_cast<size_t>(length) : 0);
    quillon->FreeData(sealed);
    return copy;
}

void CKVQGetOssInfoTask::Run(INetworkAccess* network)
{
    try {
        std::string request = Seal();
        const tagNetConnInfo* connection = Connection();
        // A null connection fails the run. An empty request or a stopped task leaves the code at
        // KVQ_NO_REPLY.
        if (connection == nullptr) {
            SetCode(KVQ_OTHER_FAILURE);
        } else if (!request.empty() && !IsStopped()) {
            // Only one send, using the base task's 5000 ms time-out; there are no repeated
            // attempts as in SendAndRead.
            int length = 0;
            char* reply =
                network->SendRequest(connection, request.data(), static_cast<int>(request.size()), &length, kTimeoutMs);
            std::string copy(reply != nullptr && length > 0 ? std::string(reply, static_cast<size_t>(length)) : "");
            network->FreeBuffer(reply);
            if (!copy.empty() && !IsStopped()) {
                ParseData(copy.c_str(), static_cast<int>(copy.size()));
            }
        }
    } catch (...) {
        // Only a success code becomes KVQ_OTHER_FAILURE; any earlier code is kept.
        if (GetErrCode() == KVQ_SUCCESS) SetCode(KVQ_OTHER_FAILURE);
    }
    // Reached on every path, including after an exception, so m_running always clears.
    Complete();
}

bool CKVQGetOssInfoTask::ParseRes(Json::Value& data)
{
    std::string sealed;
    // data must be text holding the sealed credentials. Anything else fails with KVQ_OTHER_FAILURE
    // rather than as an invalid reply.
    if (!ReadJsonText(data, sealed)) {
        SetCode(KVQ_OTHER_FAILURE);
        return false;
    }
    IQuillon* quillon = GetQuillon();
    int length = 0;
    void* opened = quillon != nullptr && !sealed.empty()
                       ? quillon->DecryptData(sealed.data(), static_cast<int>(sealed.size()), length)
                       : nullptr;
    // A missing Quillon object, an empty text and a failed decryption all count as an invalid
    // reply.
    if (opened == nullptr) {
        FailInvalid();
        return false;
    }
    std::string text(static_cast<const char*>(opened), length > 0 ? static_cast<size_t>(length) : 0);
    quillon->FreeData(opened);
    if (!ReadOpenedReply(text)) {
        FailInvalid();
        return false;
    }
    return true;
}

bool CKVQGetOssInfoTask::ReadOpenedReply(const std::string& opened)
{
    Json::Value root;
    // The opened text must be a JSON object with a business object. root is checked to be an
    // object before it is indexed.
    if (!ParseJson(opened, root) || !root.isObject() || !root["business"].isObject()) return false;
    auto info = std::make_unique<CKVQOssInfo>();
    FillFromBusiness(root["business"], *info);
    SetResult(new CKVQData<CKVQOssInfo>(kOssInfoType, std::move(info)));
    return true;
}

void CKVQGetOssInfoTask::OnSucceeded()
{
    IKVQData* result = GetData();
    // The hook runs only when there is a result. It gets a reference that is released after it
    // returns, so UpdateOssInfo keeps a clone.
    if (m_hook != nullptr && result != nullptr) m_hook(m_hookContext, result);
    if (result != nullptr) result->Release();
}
