// The page a disconnected-drive callback asks, kept from being destroyed
// while a callback is asking it. Each kind of page keeps one guard; the
// callback, on an engine thread, asks through it.
#pragma once

#include <condition_variable>
#include <mutex>

class CDeviceOfflineManager;

class CDeviceOfflineGuard {
public:
    // Makes the page the one asked and takes back its earlier withdrawal.
    void Attach(CDeviceOfflineManager* page);
    // Answers a callback already waiting for the page's prompt with cancel,
    // stops asking the page and waits until no callback is inside it. A page
    // calls it before it waits for an engine task, and before it goes.
    void Detach(CDeviceOfflineManager* page);
    // The attached page's answer, or cancel at once without one.
    unsigned Ask(int kind);

private:
    std::mutex m_lock;
    std::condition_variable m_asked;
    CDeviceOfflineManager* m_page = nullptr;
    int m_asks = 0;  // callbacks inside the page now
};
