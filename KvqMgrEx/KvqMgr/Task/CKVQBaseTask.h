// State, reference count, callback, named pointers and reply reading shared
// by every request task. The status, the callback and its context change
// under one lock, which the completion also holds while it calls back: once
// Stop has returned the callback never runs.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "IKVQTask.h"
#include "skiff/INetworkAccess.h"

class CThreadPool;

class CKVQBaseTask : public IKVQTask {
public:
    static constexpr int kAttempts = 5;
    static constexpr int kTimeoutMs = 5000;

    void SetCallback2(void* context, KVQCallback callback) override;
    bool Start() override;
    bool Stop() override;
    int Status() override { return m_status.load(); }
    int GetErrCode() override { return m_code.load(); }
    IKVQData* GetData() override;
    int Release() override;
    int AddRef() override { return ++m_refs; }
    void SetNetInfo(tagNetConnInfo* info) override { m_netInfo = info; }
    void SetDataPtr(const char* name, void* value) override;
    void* GetDataPtr(const char* name) override;
    bool ParseData(const void* reply, int length) override;
    bool ExecCallback() override;
    IKVQData* DetachData() override;

    // The pool that Start submits to.
    void SetThreadPool(CThreadPool* pool) { m_pool = pool; }
    // A job that never ran (dropped by the pool, no network object) ends as failed.
    void FinishUnrun();
    const std::string& GetMessage() const { return m_message; }

    static int NetworkErrorCodeToKVQErrorCode(const char* code);
    static int NetworkErrorCodeToKVQErrorCode(int code);
    // "uc-token: " line; empty for a token that holds CR or LF.
    static std::string GetAcceptHeader(const char* token);
    // A text that may stand in a header value: no CR, no LF.
    static bool IsHeaderSafe(const char* text);
    // True when the lines hold the user's token or a non-empty application
    // code: what must never travel over plain HTTP.
    static bool CarriesCredentials(const std::string& headerLines);

protected:
    CKVQBaseTask(bool needData, std::string headerLines);
    ~CKVQBaseTask() override;

    // Sends with the task's attempt count and time-out until a reply that is
    // not empty, which is then read; the functor's reply is freed through
    // the network object. Code 22 when stopped before an attempt, 18 when no
    // reply came.
    void SendAndRead(INetworkAccess* network, const std::function<char*(int* length, int timeoutMs)>& send);
    // End of a run: the success hook on code 16, then, unless stopped,
    // status 3 and the callback; last, the task is no longer running.
    void Complete();
    // Replaces the result; takes the caller's reference.
    void SetResult(IKVQData* data);
    void SetCode(int code) { m_code = code; }
    // A code 16 becomes 17: the reply's data could not be read.
    void FailInvalid();
    void SetAttempts(int attempts, int timeoutMs)
    {
        m_attempts = attempts;
        m_timeoutMs = timeoutMs;
    }
    void UseIntegerCodes() { m_integerCodes = true; }
    // Called on the worker after a successful run, before the callback.
    virtual void OnSucceeded() {}
    const char* HeaderLines() const { return m_headers.empty() ? nullptr : m_headers.c_str(); }
    void AppendHeader(const std::string& line) { m_headers += line; }
    tagNetConnInfo* NetInfo() const { return m_netInfo; }
    // Whether the request goes over HTTPS: as the settings say, but always
    // when it carries credentials; a setting that asks for plain HTTP is then
    // refused and logged.
    bool UsesHttps(bool setting) const;
    // The connection record to send over: NetInfo(), made HTTPS when
    // UsesHttps insists; null without a record.
    const tagNetConnInfo* Connection();
    bool IsStopped() const { return m_status.load() == KVQ_STOPPED_STATUS; }

private:
    bool ReadCode(const Json::Value& reply);

    std::atomic<bool> m_running{false};
    std::atomic<int> m_refs{1};
    std::atomic<int> m_status{KVQ_IDLE};
    std::recursive_mutex m_callbackLock;  // status changes, callback fields, the call itself
    void* m_context = nullptr;
    KVQCallback m_callback = nullptr;
    std::atomic<int> m_code{KVQ_SUCCESS};
    std::string m_message;
    std::mutex m_dataLock;
    IKVQData* m_data = nullptr;
    bool m_needData;
    std::mutex m_pointersLock;
    std::map<std::string, void*> m_pointers;
    tagNetConnInfo* m_netInfo = nullptr;
    tagNetConnInfo m_httpsConnection{};
    std::string m_headers;
    int m_attempts = kAttempts;
    int m_timeoutMs = kTimeoutMs;
    bool m_integerCodes = false;
    CThreadPool* m_pool = nullptr;
};
