/*
 * Fills a page's list model with the engine's drive listing on a worker thread, then waits until
 * at least kShortestRefreshMs has passed since the start. The engine gets this object and asks
 * EnumDriveCallback whether to go on, so setting m_stop ends both the listing and the wait. m_done
 * is set only when ListDrives succeeded.
 */
#include "CRefershDriveThread.h"

#include "EngineDriveCalls.h"
#include "QListModelCommon.h"
#include "VelmoraBasedSystem.h"

namespace {

constexpr uint64_t kShortestRefreshMs = 1000;
constexpr int kQuitAfterPasses = 100;

}  // namespace

CRefershDriveThread::CRefershDriveThread(QObject* parent, int pageKind, QListModelCommon* list)
    : QThread(parent), m_pageKind(pageKind), m_list(list)
{
}

CRefershDriveThread::~CRefershDriveThread()
{
    m_stop.store(true);
    // Waits in 5 ms slices with 10 ms sleeps between them; after the hundredth pass quit() is also
    // called on each pass, and the loop ends only when run() has returned.
    for (int pass = 1; !wait(5); ++pass) {
        VelmoraBased::velmora_sleep(10);
        if (pass > kQuitAfterPasses) quit();
    }
}

bool CRefershDriveThread::EnumDriveCallback(void* thread)
{
    return thread && !static_cast<CRefershDriveThread*>(thread)->m_stop.load();
}

void CRefershDriveThread::run()
{
    try {
        const uint64_t start = VelmoraBased::velmora_getticks();
        if (!EngineLink::ListDrives(m_list, m_pageKind, &CRefershDriveThread::EnumDriveCallback, this)) return;
        // The elapsed time is compared as 32 bits; a listing that takes 300 ms leaves about 700 ms
        // of 10 ms sleeps.
        while (!m_stop.load() && static_cast<uint32_t>(VelmoraBased::velmora_getticks() - start) < kShortestRefreshMs)
            VelmoraBased::velmora_sleep(10);
        m_done.store(true);
    } catch (...) {
        // Nothing may leave a thread's entry; the page builds its tiles from
        // whatever rows the list holds.
    }
}
