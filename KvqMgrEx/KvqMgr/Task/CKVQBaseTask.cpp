/*
 * Runs the life of a request task. Start submits it to the pool under the callback lock, a worker
 * sends the request and reads the reply, and Complete ends the run with the success hook and,
 * unless the task was stopped, the callback. Replies are JSON objects whose "code" member, text or
 * integer depending on the task, maps to a KVQ code through two tables. On success the "data"
 * member goes to the subclass's ParseRes; otherwise the "message" becomes the result. When a
 * request carries credentials, it is sent over HTTPS on a copied connection record, so the
 * service's shared record is never changed.
 */
#include "CKVQBaseTask.h"

#include <json/json.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "CKVQData.h"
#include "CKVQMessage.h"
#include "CThreadPool.h"
#include "VelmoraBasedString.h"
#include "skiff/INetworkAccess.h"

namespace {

// Result type tag for the message record that a failing reply produces.
constexpr int kMessageType = 5;

struct tagTextCode {
    const char* text;
    int code;
};

// Both timeout texts map to KVQ_TOKEN_EXPIRED. Any text not listed, or a null one, gives
// KVQ_OTHER_FAILURE.
const tagTextCode kTextCodes[] = {
    {"server.success", KVQ_SUCCESS},
    {"server.code.invalid.fail", KVQ_CODE_INVALID},
    {"server.auth.tokenTimeout", KVQ_TOKEN_EXPIRED},
    {"server.auth.sessionTimeout", KVQ_TOKEN_EXPIRED},
    {"business.quantityLimit.video", KVQ_QUANTITY_LIMIT},
    {"business.capacityLimit.video", KVQ_CAPACITY_LIMIT},
};

// These exact matches are checked before the ranges, so 2100, 2200 and 2201 keep their own codes
// instead of the range's result.
const int kIntegerCodes[][2] = {
    {0, KVQ_SUCCESS},        {1200, KVQ_TOKEN_EXPIRED}, {1201, KVQ_SERVER_1201}, {1404, KVQ_CODE_INVALID},
    {1002, KVQ_SERVER_1002}, {1300, KVQ_SERVER_1300},   {2100, KVQ_SERVER_2100}, {3100, KVQ_SERVER_3100},
    {2200, KVQ_SERVER_2200}, {2201, KVQ_SERVER_2201},
};

}  // namespace

CKVQBaseTask::CKVQBaseTask(bool needData, std::string headerLines)
    : m_needData(needData), m_headers(std::move(headerLines))
{
}

CKVQBaseTask::~CKVQBaseTask()
{
    {
        // The callback is cleared and a running task marked stopped before the wait, so the
        // worker's Complete skips the callback. The loop then polls every 5 ms until the worker
        // clears m_running, and only after that is the result freed.
        std::lock_guard<std::recursive_mutex> hold(m_callbackLock);
        m_callback = nullptr;
        m_context = nullptr;
        if (m_status.load() == KVQ_RUNNING) m_status = KVQ_STOPPED_STATUS;
    }
    while (m_running.load()) usleep(5000);
    if (m_data != nullptr) m_data->Release();
}

void CKVQBaseTask::SetCallback2(void* context, KVQCallback callback)
{
    std::lock_guard<std::recursive_mutex> hold(m_callbackLock);
    m_context = context;
    m_callback = callback;
}

bool CKVQBaseTask::Start()
{
    {
        // Only an idle task starts, so a second Start returns false. Running and status are set
        // under the lock before submission, so Stop and the destructor already see a run in
        // progress. Without a pool, both are rolled back to idle.
        std::lock_guard<std::recursive_mutex> hold(m_callbackLock);
        if (m_status.load() != KVQ_IDLE) return false;
        m_running = true;
        m_status = KVQ_RUNNING;
    }
    if (m_pool == nullptr) {
        std::lock_guard<std::recursive_mutex> hold(m_callbackLock);
        m_running = false;
        m_status = KVQ_IDLE;
        return false;
    }
    return m_pool->AddTask(this);
}

bool CKVQBaseTask::Stop()
{
    std::lock_guard<std::recursive_mutex> hold(m_callbackLock);
    if (m_status.load() == KVQ_RUNNING) {
        // m_callbackLock is recursive because SetCallback2 takes it again here while Stop already
        // holds it.
        SetCallback2(nullptr, nullptr);
        m_status = KVQ_STOPPED_STATUS;
    }
    return true;
}

IKVQData* CKVQBaseTask::GetData()
{
    std::lock_guard<std::mutex> hold(m_dataLock);
    if (m_data != nullptr) m_data->AddRef();
    return m_data;
}

int CKVQBaseTask::Release()
{
    // Returns the count as it was before the decrement. The call that drops the count from 1
    // deletes the task, and no member may be touched after that.
    int before = m_refs.fetch_sub(1);
    if (before > 1) return before;
    delete this;
    return before;
}

void CKVQBaseTask::SetDataPtr(const char* name, void* value)
{
    if (name == nullptr) return;
    std::lock_guard<std::mutex> hold(m_pointersLock);
    // emplace keeps the first value stored under a name; later sets with the same name are
    // ignored.
    m_pointers.emplace(name, value);
}

void* CKVQBaseTask::GetDataPtr(const char* name)
{
    if (name == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(m_pointersLock);
    auto found = m_pointers.find(name);
    return found == m_pointers.end() ? nullptr : found->second;
}

bool CKVQBaseTask::ExecCallback()
{
    std::lock_guard<std::recursive_mutex> hold(m_callbackLock);
    // The call runs under the lock, so Stop cannot clear the callback while it is running.
    if (m_callback == nullptr) return true;
    // The callback receives the reference that GetData added, plus the error code cast to a
    // pointer-sized integer.
    IKVQData* data = GetData();
    m_callback(m_context, reinterpret_cast<void*>(static_cast<intptr_t>(m_code.load())), data);
    return true;
}

IKVQData* CKVQBaseTask::DetachData()
{
    std::lock_guard<std::mutex> hold(m_dataLock);
    IKVQData* data = m_data;
    m_data = nullptr;
    return data;
}

void CKVQBaseTask::SetResult(IKVQData* data)
{
    IKVQData* previous;
    {
        std::lock_guard<std::mutex> hold(m_dataLock);
        // The swap happens under the data lock, but the old result is released outside it.
        previous = m_data;
        m_data = data;
    }
    if (previous != nullptr) previous->Release();
}

void CKVQBaseTask::FailInvalid()
{
    int expected = KVQ_SUCCESS;
    // Any code other than success is kept, so the first failure recorded wins.
    m_code.compare_exchange_strong(expected, KVQ_INVALID_REPLY);
}

void CKVQBaseTask::FinishUnrun()
{
    // Overwrites any code and still goes through Complete, so m_running clears and the
    // destructor's wait can end.
    m_code = KVQ_OTHER_FAILURE;
    Complete();
}

void CKVQBaseTask::Complete()
{
    // The success hook runs outside the callback lock, before the callback, and is skipped for a
    // stopped task.
    if (m_code.load() == KVQ_SUCCESS && !IsStopped()) OnSucceeded();
    {
        std::lock_guard<std::recursive_mutex> hold(m_callbackLock);
        if (m_status.load() != KVQ_STOPPED_STATUS) {
            m_status = KVQ_DONE;
            ExecCallback();
        }
    }
    // Cleared last, so the destructor frees the task only after any callback has returned.
    m_running = false;
}

void CKVQBaseTask::SendAndRead(INetworkAccess* network, const std::function<char*(int*, int)>& send)
{
    // Stop is checked before each attempt. A null or empty reply is retried. The first non-empty
    // reply is copied, freed and parsed, and it ends the loop whatever the parse says. With the
    // defaults this means up to five sends, each given 5000 ms.
    for (int attempt = 0; attempt < m_attempts; ++attempt) {
        if (IsStopped()) {
            m_code = KVQ_STOPPED;
            return;
        }
        int length = 0;
        char* reply = send(&length, m_timeoutMs);
        if (reply != nullptr && length > 0) {
            std::string copy(reply, static_cast<size_t>(length));
            network->FreeBuffer(reply);
            // When ParseData returns false, the failure code it set stays in place.
            if (ParseData(copy.c_str(), static_cast<int>(copy.size()))) m_code = KVQ_SUCCESS;
            return;
        }
        network->FreeBuffer(reply);
    }
    m_code = KVQ_NO_REPLY;
}

bool CKVQBaseTask::ReadCode(const Json::Value& reply)
{
    if (!reply.isObject() || !reply.isMember("code")) return false;
    const Json::Value& code = reply["code"];
    // Each task reads either integer codes or text codes, never both; a code of the other type
    // makes the reply invalid.
    if (m_integerCodes) {
        if (!code.isInt()) return false;
        m_code = NetworkErrorCodeToKVQErrorCode(code.asInt());
    } else {
        if (!code.isString()) return false;
        m_code = NetworkErrorCodeToKVQErrorCode(code.asString().c_str());
    }
    return true;
}

bool CKVQBaseTask::ParseData(const void* reply, int length)
{
    try {
        if (reply == nullptr || length < 1) {
            m_code = KVQ_INVALID_REPLY;
            return false;
        }
        const char* text = static_cast<const char*>(reply);
        // strnlen stops at the first NUL inside length. For example, a 10-byte reply with a NUL at
        // offset 6 is parsed as 6 bytes.
        size_t size = strnlen(text, static_cast<size_t>(length));
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        if (!reader->parse(text, text + size, &root, nullptr) || !ReadCode(root)) {
            m_code = KVQ_INVALID_REPLY;
            return false;
        }
        // A success without a data member still counts as invalid when the task needs data. Tasks
        // built with needData false succeed on the code alone.
        if (m_code.load() == KVQ_SUCCESS) {
            if (!m_needData) return true;
            if (!root.isMember("data")) {
                m_code = KVQ_INVALID_REPLY;
                return false;
            }
            return ParseRes(root["data"]);
        }
        // For any failure code, the server's message, when it is text, is kept and also stored as
        // the result so the callback can read it.
        if (root.isMember("message") && root["message"].isString()) {
            m_message = root["message"].asString();
            SetResult(new CKVQData<CKVQMessage>(kMessageType, std::make_unique<CKVQMessage>(m_message)));
        }
        return false;
    } catch (...) {
        int expected = KVQ_SUCCESS;
        // Only a success code is turned into KVQ_OTHER_FAILURE, so an earlier failure code is
        // kept.
        m_code.compare_exchange_strong(expected, KVQ_OTHER_FAILURE);
        return false;
    }
}

int CKVQBaseTask::NetworkErrorCodeToKVQErrorCode(const char* code)
{
    for (const tagTextCode& entry : kTextCodes) {
        if (code != nullptr && std::strcmp(code, entry.text) == 0) return entry.code;
    }
    return KVQ_OTHER_FAILURE;
}

int CKVQBaseTask::NetworkErrorCodeToKVQErrorCode(int code)
{
    for (const auto& entry : kIntegerCodes) {
        if (entry[0] == code) return entry[1];
    }
    // Codes not in the table fall through to the ranges. For example, 1050 gives KVQ_SERVER_1001,
    // while 1200 has already matched the table.
    if (code == 1001 || (code >= 1003 && code <= 1199)) return KVQ_SERVER_1001;
    if (code >= 2001 && code <= 2999) return KVQ_STOPPED;
    return KVQ_OTHER_FAILURE;
}

bool CKVQBaseTask::IsHeaderSafe(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") == nullptr; }

bool CKVQBaseTask::CarriesCredentials(const std::string& headerLines)
{
    static const std::string kToken = "uc-token:";
    static const std::string kAppCode = "uc-appCode:";
    size_t start = 0;
    // The text is split at CRLF and each line is tested for a prefix. A token line counts whatever
    // follows it. An app-code line counts only when a non-space follows the colon: "uc-appCode:
    // \r\n" gives false, "uc-appCode: abc\r\n" gives true.
    while (start < headerLines.size()) {
        size_t end = headerLines.find("\r\n", start);
        if (end == std::string::npos) end = headerLines.size();
        const std::string line = headerLines.substr(start, end - start);
        if (line.rfind(kToken, 0) == 0) return true;
        if (line.rfind(kAppCode, 0) == 0 && line.find_first_not_of(' ', kAppCode.size()) != std::string::npos) {
            return true;
        }
        start = end + 2;
    }
    return false;
}

bool CKVQBaseTask::UsesHttps(bool setting) const
{
    // A setting that already asks for HTTPS is kept as it is. Plain HTTP is kept only when the
    // lines carry no credentials.
    if (setting || !CarriesCredentials(m_headers)) return setting;
    VelmoraBased::print_msg(__FILE__, __LINE__, "plain HTTP refused: the request carries credentials");
    return true;
}

const tagNetConnInfo* CKVQBaseTask::Connection()
{
    // When UsesHttps agrees with the record, the shared record is used. Otherwise a copy owned by
    // the task is switched to HTTPS, and the service's record stays untouched for its other tasks.
    if (m_netInfo == nullptr || UsesHttps(m_netInfo->secure) == m_netInfo->secure) return m_netInfo;
    m_httpsConnection = *m_netInfo;
    m_httpsConnection.secure = true;
    return &m_httpsConnection;
}

std::string CKVQBaseTask::GetAcceptHeader(const char* token)
{
    // A token that holds CR or LF gives an empty header instead of being split into extra header
    // lines.
    if (!IsHeaderSafe(token)) return std::string();
    return std::string("uc-token: ") + token + "\r\n";
}
