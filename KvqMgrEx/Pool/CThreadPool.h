// The services client's pool: tasks submitted as jobs, and up to four
// network-access objects kept for reuse between requests.
#pragma once

#include <deque>
#include <mutex>

#include "ThreadPool.h"

class CKVQBaseTask;
class INetworkAccess;

class CThreadPool {
public:
    static constexpr int kManagePeriodMs = 4500;
    static constexpr size_t kKeptNetworks = 4;

    CThreadPool(int minCount, int maxCount, int managePeriodMs = kManagePeriodMs);
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // Runs the task on a worker; may wait in 1-second steps for one. False
    // when the pool is not running or drops the job: the task then has
    // finished as failed.
    bool AddTask(CKVQBaseTask* task);
    // The oldest kept object or a new one; null when none can be made.
    INetworkAccess* GetNetwork();
    // Kept while fewer than four are; released otherwise. Null is ignored.
    void AddNetwork(INetworkAccess* network);

private:
    tp_pool* m_pool = nullptr;
    bool m_running = false;
    std::mutex m_lock;
    std::deque<INetworkAccess*> m_networks;
};

// The job of every submitted task.
extern "C" void TPCallback(void* task);
