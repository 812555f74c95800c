/*
 * Runs the process-wide feedback sender, a queue guarded by a pthreadx mutex and drained by one
 * worker woken through a condition. The constructor connects m_network first. It then creates the
 * lock, the condition and the worker, each only if the one before exists, so a non-null m_pThread
 * implies the other two. AddNetworkInfo queues a request only when the worker exists. The worker
 * takes requests one at a time and seals and posts each through m_network. m_bStop is shared by
 * the destructor, the worker and m_network.
 */
#include "CSendDataThread.h"

#include "CAppSetting.h"
#include "IQuillon.h"
#include "PthreadX.h"

namespace {

constexpr int kPostTimeoutMs = 5000;

}  // namespace

CSendDataThread* CSendDataThread::Instance()
{
    // A function-local static is built on the first call and destroyed at process exit.
    static CSendDataThread sender(ConfiguredUserCenterPost());
    return &sender;
}

tagSupportPost CSendDataThread::ConfiguredUserCenterPost()
{
    tagSupportPost post;
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    // Without a setting, the host keeps the default from tagSupportPost.
    if (setting != nullptr) post.host = setting->m_userCenterHost;
    post.timeoutMs = kPostTimeoutMs;
    // Each request gets one try of 5000 ms.
    post.tries = 1;
    return post;
}

// m_network is handed m_bStop, which is declared before it and so is already constructed.
CSendDataThread::CSendDataThread(tagSupportPost post) : m_network(std::move(post), m_bStop)
{
    try {
        m_network.Connect();
    } catch (...) {
        // The lock, the condition and the worker stay null, so AddNetworkInfo drops every request.
        return;  // no host or no access object: the sender drops requests
    }
    m_pMutex = pthreadx_mutex_init();
    m_pCond = m_pMutex != nullptr ? pthreadx_cond_init() : nullptr;
    m_pThread = m_pCond != nullptr ? pthreadx_create(&CSendDataThread::thread_entry, this) : nullptr;
    if (m_pThread != nullptr) pthreadx_sleep(1);
}

CSendDataThread::~CSendDataThread()
{
    // The flag is set before the signal, so a woken worker returns at its check after the wait.
    m_bStop = true;
    if (m_pThread != nullptr) {
        pthreadx_cond_signal(m_pCond, 0);
        pthreadx_destroy(m_pThread);
    }
    pthreadx_cond_destroy(m_pCond);
    pthreadx_mutex_lock(m_pMutex);
    // Requests still queued are cleared under the lock and never sent.
    m_queue.clear();
    pthreadx_mutex_unlock(m_pMutex);
    pthreadx_mutex_destroy(m_pMutex);
}

void CSendDataThread::AddNetworkInfo(const std::string& path, const std::string& body, const std::string& attachment)
{
    if (m_pThread == nullptr) return;
    auto info = std::make_unique<NetworkInfo>(NetworkInfo{path, body, attachment});
    pthreadx_mutex_lock(m_pMutex);
    m_queue.push_back(std::move(info));
    pthreadx_mutex_unlock(m_pMutex);
    // The worker is signalled after the unlock, so it can take the lock at once.
    pthreadx_cond_signal(m_pCond, 0);
}

int CSendDataThread::thread_entry(void* self)
{
    static_cast<CSendDataThread*>(self)->Run();
    return 0;
}

void CSendDataThread::Run()
{
    // Without GetQuillon's object the worker ends at once, and queued requests are not sent.
    if (GetQuillon() == nullptr) return;
    while (!m_bStop) {
        pthreadx_cond_wait(m_pCond);
        if (m_bStop) return;
        // The condition keeps a signal given while a request is posted, so
        // one queued meanwhile wakes the next wait; draining here takes it
        // even sooner.
        while (std::unique_ptr<NetworkInfo> info = TakeFirst()) {
            // The stop checks around Send end the worker without taking another request.
            if (m_bStop) return;
            Send(*info);
            if (m_bStop) return;
        }
    }
}

std::unique_ptr<NetworkInfo> CSendDataThread::TakeFirst()
{
    std::unique_ptr<NetworkInfo> first;
    // The lock is held only for the pop, so Send runs unlocked and AddNetworkInfo is not held up
    // by a post.
    pthreadx_mutex_lock(m_pMutex);
    if (!m_queue.empty()) {
        first = std::move(m_queue.front());
        m_queue.pop_front();
    }
    pthreadx_mutex_unlock(m_pMutex);
    return first;
}

void CSendDataThread::Send(const NetworkInfo& info)
{
    try {
        const std::string sealed =
            m_network.Seal(info.path.c_str(), info.body, info.attachment.empty() ? nullptr : info.attachment.c_str());
        // An empty seal posts nothing.
        if (!sealed.empty()) m_network.Post(sealed);
    } catch (...) {
        // A stop during the post: the request is dropped like a failed one.
    }
}
