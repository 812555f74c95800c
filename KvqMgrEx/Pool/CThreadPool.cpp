/*
 * Wraps the C worker pool for tasks. AddTask takes a reference, tags the task with the pool under
 * a key and submits TPCallback as the job. The callback finds the pool through that key and
 * borrows a network object. It runs the task with that object and returns it to the pool, or
 * finishes the task unrun when none is available, then drops the reference. All workers share the
 * network objects in a queue guarded by m_lock.
 */
#include "CThreadPool.h"

#include "CKVQBaseTask.h"
#include "skiff/INetworkAccess.h"

namespace {
const char kPoolKey[] = "THREADPOOL";
}

extern "C" void TPCallback(void* argument)
{
    auto* task = static_cast<CKVQBaseTask*>(argument);
    try {
        auto* pool = static_cast<CThreadPool*>(task->GetDataPtr(kPoolKey));
        INetworkAccess* network = pool != nullptr ? pool->GetNetwork() : nullptr;
        if (network != nullptr) {
            task->Run(network);
            pool->AddNetwork(network);
        } else {
            task->FinishUnrun();
        }
    } catch (...) {
        task->FinishUnrun();
    }
    task->Release();
}

CThreadPool::CThreadPool(int minCount, int maxCount, int managePeriodMs)
{
    m_pool = creat_thread_pool(minCount, maxCount);
    if (m_pool == nullptr) return;
    m_pool->managePeriodMs = managePeriodMs;
    // m_running stays false when creation or init fails, so AddTask then finishes every task as
    // failed.
    m_running = m_pool->init(m_pool);
}

CThreadPool::~CThreadPool()
{
    if (m_pool != nullptr) m_pool->destroy(m_pool);
    // Released after destroy, which has waited for every worker, so no running task still uses
    // one.
    for (INetworkAccess* network : m_networks) network->Release();
}

bool CThreadPool::AddTask(CKVQBaseTask* task)
{
    if (task == nullptr) return false;
    if (!m_running) {
        task->FinishUnrun();
        return false;
    }
    task->AddRef();
    task->SetDataPtr(kPoolKey, this);
    if (m_pool->process_job(m_pool, TPCallback, task)) return true;
    // A refused job leaves the task finished as failed, and the reference taken above is dropped.
    task->FinishUnrun();
    task->Release();
    return false;
}

INetworkAccess* CThreadPool::GetNetwork()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_networks.empty()) {
            INetworkAccess* network = m_networks.front();
            m_networks.pop_front();
            return network;
        }
    }
    // Created outside the lock, so other workers are not held up.
    return CreateNetworkAccess();
}

void CThreadPool::AddNetwork(INetworkAccess* network)
{
    if (network == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_networks.size() < kKeptNetworks) {
            m_networks.push_back(network);
            return;
        }
    }
    // The fifth and later returned objects are released here.
    network->Release();
}
