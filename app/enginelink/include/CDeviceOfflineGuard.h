// The disconnected-drive callback the engine is handed, and the page each
// kind of task asks through it, kept from being destroyed while a callback
// is asking it. The callback runs on an engine thread.
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class CDeviceOfflineManager;
struct tagShownQuestion;

class CDeviceOfflineGuard {
public:
    // What the engine was doing with the drive; the page's prompt tells them apart.
    // While the drive list is read a drive that went away is tried again
    // without asking anyone.
    enum Kind : int { KindScan = 0, KindRecovery = 1, KindExport = 2, KindDriveList = 3, KindCount = 4 };

    static CDeviceOfflineGuard& Instance();

    // Makes the page the one asked for the kind and takes back its earlier withdrawal.
    void Attach(CDeviceOfflineManager* page, Kind kind);
    // Answers a callback already waiting for the page's prompt with cancel,
    // stops asking the page and waits until no callback is inside it. A page
    // calls it before it goes.
    void Detach(CDeviceOfflineManager* page, Kind kind);
    // Runs wait with every prompt let go: a callback waiting for a page's
    // prompt is answered with cancel and no page is asked until wait has
    // returned, when the pages are asked again. A wait on the interface
    // thread for an engine task runs through here, so that wait and an
    // engine thread's wait for a prompt never meet.
    void WithoutPrompts(const std::function<void()>& wait);
    // The answer of the page attached for the kind, or cancel at once without
    // one; retry for the drive list. A message, when given, is what the
    // page's box says.
    unsigned Ask(Kind kind, const QString& message = QString());
    // On the window's thread: shows the page of the kind's box without
    // waiting for its answer (CDeviceOfflineManager::ShowQuestion); null
    // without a page or while its questions are withdrawn.
    std::shared_ptr<tagShownQuestion> ShowQuestion(Kind kind, const QString& message,
                                                   std::function<void(unsigned)> answered);

    // Hands the engine the callback, which asks the page of the kind; Uninstall
    // leaves the engine without one.
    void Install(Kind kind);
    void Uninstall();

private:
    static unsigned AskInstalled();

    std::mutex m_lock;
    std::condition_variable m_asked;
    CDeviceOfflineManager* m_pages[KindCount] = {};
    int m_asks[KindCount] = {};  // callbacks inside each page now
    std::atomic<int> m_installed{KindScan};
};
