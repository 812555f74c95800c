// The process-wide feedback sender: a queue under its lock and one worker,
// woken by its condition, that seals each request through the log server and
// posts it once to the user-centre host. The caller learns nothing of the
// delivery. A sender that lacks its access object, lock, condition or worker
// (no user-centre host configured, or creation failed) drops what it is given.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "CSupportExchange.h"
#include "NetworkInfo.h"

class CSendDataThread {
public:
    // Created on first use for the configured user-centre host; lives until
    // the process ends.
    static CSendDataThread* Instance();
    // The configured user-centre host: HTTPS on port 443, one try of 5000 ms.
    static tagSupportPost ConfiguredUserCenterPost();

    explicit CSendDataThread(tagSupportPost post);
    // Stops the worker after the request it is posting; queued ones are dropped.
    ~CSendDataThread();
    CSendDataThread(const CSendDataThread&) = delete;
    CSendDataThread& operator=(const CSendDataThread&) = delete;

    // Queues copies of the texts and wakes the worker; returns at once.
    void AddNetworkInfo(const std::string& path, const std::string& body, const std::string& attachment);

private:
    static int thread_entry(void* self);
    void Run();
    // The first queued request, or null when the queue is empty.
    std::unique_ptr<NetworkInfo> TakeFirst();
    // Seals and posts once; the reply is not read.
    void Send(const NetworkInfo& info);

    std::atomic<bool> m_bStop{false};
    void* m_pMutex = nullptr;
    void* m_pCond = nullptr;
    void* m_pThread = nullptr;
    CSupportExchange m_network;
    std::deque<std::unique_ptr<NetworkInfo>> m_queue;
};
