/*
 * Hands each engine-thread callback to the attached page and counts the callbacks inside it, so
 * Detach can wait for them to leave.
 */
#include "CDeviceOfflineGuard.h"

#include "CDeviceOfflineManager.h"

void CDeviceOfflineGuard::Attach(CDeviceOfflineManager* page)
{
    // Resumed before the page is stored, so the first callback that finds it is asked rather than
    // cancelled.
    page->ResumeDeviceOffline();
    std::lock_guard<std::mutex> hold(m_lock);
    m_page = page;
}

void CDeviceOfflineGuard::Detach(CDeviceOfflineManager* page)
{
    // Withdrawing first makes a callback blocked in the page's prompt return cancel, which lets
    // m_asks reach zero. Otherwise the wait below could block the thread that callback is waiting
    // for.
    page->WithdrawDeviceOffline();
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_page == page) m_page = nullptr;
    m_asked.wait(hold, [this] { return m_asks == 0; });
}

unsigned CDeviceOfflineGuard::Ask(int kind)
{
    CDeviceOfflineManager* page = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        page = m_page;
        if (!page) return CDeviceOfflineManager::AnswerCancel;
        ++m_asks;
    }
    const unsigned answer = page->AskDeviceOffline(kind);
    std::lock_guard<std::mutex> hold(m_lock);
    --m_asks;
    m_asked.notify_all();
    return answer;
}
