#include "CRefershDriveThread.h"

#include "QListModelCommon.h"
#include "VelmoraBasedSystem.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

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
    for (int pass = 1; !wait(5); ++pass) {
        VelmoraBased::velmora_sleep(10);
        if (pass > kQuitAfterPasses) quit();
    }
}

int CRefershDriveThread::ChooseIndexOf(int pageKind)
{
    switch (pageKind) {
    case 1: return kChooseDeep;
    case 2: return kChooseLostPartition;
    case 3: return kChooseFormatted;
    default: return kChooseDeleted;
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
        IDataRecoveryScanDriver* driver = GetScanDrive();
        if (!driver) return;
        driver->UpdateFunctionStep(0, 1, m_list, nullptr, nullptr, nullptr, nullptr);
        if (m_stop.load()) return;
        driver->OnChooseButton(static_cast<E_CHOOSE_BUTTON_INDEX>(ChooseIndexOf(m_pageKind)));
        if (m_stop.load()) return;
        driver->GetDrives(m_list, &CRefershDriveThread::EnumDriveCallback, this);
        while (!m_stop.load() && static_cast<uint32_t>(VelmoraBased::velmora_getticks() - start) < kShortestRefreshMs)
            VelmoraBased::velmora_sleep(10);
        m_done.store(true);
    } catch (...) {
        // Nothing may leave a thread's entry; the page builds its tiles from
        // whatever rows the list holds.
    }
}
