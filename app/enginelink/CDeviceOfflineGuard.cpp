/*
 * Keeps, for each prompt kind, the page that answers questions about a disk that no longer
 * answers, all under one lock. Ask counts the open questions per kind, and Detach waits until that
 * count is zero. WithoutPrompts detaches each attached page around a wait and attaches them again
 * afterwards. Install hands the engine a callback that asks the page of the installed kind.
 */
#include "CDeviceOfflineGuard.h"

#include <algorithm>
#include <iterator>

#include "CDeviceOfflineManager.h"
#include "ProductAdapter/DRFacadeCalls.h"

CDeviceOfflineGuard& CDeviceOfflineGuard::Instance()
{
    static CDeviceOfflineGuard guard;
    return guard;
}

void CDeviceOfflineGuard::Attach(CDeviceOfflineManager* page, Kind kind)
{
    // The page call runs before the lock is taken.
    page->ResumeDeviceOffline();
    std::lock_guard<std::mutex> hold(m_lock);
    m_pages[kind] = page;
}

void CDeviceOfflineGuard::Detach(CDeviceOfflineManager* page, Kind kind)
{
    page->WithdrawDeviceOffline();
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_pages[kind] == page) m_pages[kind] = nullptr;
    // The wait is woken by Ask's notify after each answer, so Detach returns only when no question
    // of this kind is open.
    m_asked.wait(hold, [this, kind] { return m_asks[kind] == 0; });
}

void CDeviceOfflineGuard::WithoutPrompts(const std::function<void()>& wait)
{
    CDeviceOfflineManager* pages[KindCount] = {};
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The pages are copied under the lock and detached outside it, because Detach takes the
        // lock itself.
        std::copy(std::begin(m_pages), std::end(m_pages), pages);
    }
    for (int kind = 0; kind < KindCount; ++kind)
        if (pages[kind]) Detach(pages[kind], static_cast<Kind>(kind));
    wait();
    for (int kind = 0; kind < KindCount; ++kind)
        if (pages[kind]) Attach(pages[kind], static_cast<Kind>(kind));
}

unsigned CDeviceOfflineGuard::Ask(Kind kind, const QString& message)
{
    // Drive-list questions never prompt; they are answered retry at once.
    if (kind == KindDriveList) return CDeviceOfflineManager::AnswerRetry;
    CDeviceOfflineManager* page = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        page = m_pages[kind];
        // With no page attached, the answer is cancel and no question is counted.
        if (!page) return CDeviceOfflineManager::AnswerCancel;
        ++m_asks[kind];
    }
    // The question is asked without the lock, so other kinds and Attach are not held up while it
    // is open.
    const unsigned answer = page->AskDeviceOffline(kind, message);
    std::lock_guard<std::mutex> hold(m_lock);
    --m_asks[kind];
    m_asked.notify_all();
    return answer;
}

ShownQuestion CDeviceOfflineGuard::ShowQuestion(Kind kind, const QString& message,
                                                std::function<void(unsigned)> answered)
{
    CDeviceOfflineManager* page = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        page = m_pages[kind];
    }
    return page ? page->ShowQuestion(message, std::move(answered)) : nullptr;
}

void CDeviceOfflineGuard::Install(Kind kind)
{
    m_installed = kind;
    // The kind is stored before the callback is set, and AskInstalled reads it atomically on each
    // call.
    NORV::SetOfflineDriveCallBack(reinterpret_cast<void*>(&CDeviceOfflineGuard::AskInstalled));
}

void CDeviceOfflineGuard::Uninstall() { NORV::SetOfflineDriveCallBack(nullptr); }

unsigned CDeviceOfflineGuard::AskInstalled()
{
    CDeviceOfflineGuard& guard = Instance();
    return guard.Ask(static_cast<Kind>(guard.m_installed.load()));
}
