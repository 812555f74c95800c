/*
 * Runs the engine's record import on a std::thread, handing it the three trees and a callback that
 * answers false once Stop is called. The thread then waits until the minimum time has passed or a
 * stop arrives. signalImportEnded is emitted in every case, including when no thread could be
 * started. The minimum time is a process-wide atomic, so a test can change it.
 */
#include "CImportScanDataThread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>

#include "EngineScanCalls.h"
#include "QTreeItemModelEx.h"
#include "VelmoraBasedSystem.h"

namespace {

std::atomic<uint32_t> g_minimumImportMs{CImportScanDataThread::kMinimumImportMs};

}  // namespace

void CImportScanDataThread::SetMinimumImportMs(uint32_t ms) { g_minimumImportMs = ms; }

CImportScanDataThread::CImportScanDataThread(QString& recordPath, QObject* parent, QTreeItemModelEx* pathTree,
                                             QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree)
    : QObject(parent),
      m_pathTree(pathTree),
      m_fileTypeTree(fileTypeTree),
      m_deletedTree(deletedTree),
      m_recordPath(recordPath)
{
}

CImportScanDataThread::~CImportScanDataThread()
{
    Stop();
    // Stopping first ends both the engine's import and the waiting loop, so the join returns
    // promptly.
    if (m_thread.joinable()) m_thread.join();
}

void CImportScanDataThread::Start()
{
    // A thread stays joinable until the destructor joins it, so every Start after the first is
    // ignored, even once the import has ended.
    if (m_thread.joinable()) return;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without a thread the import ends at once, failed.
        emit signalImportEnded();
    }
}

bool CImportScanDataThread::EnumDriveCallback(void* thread)
{
    // A null context reads as a stop.
    return thread != nullptr && !static_cast<CImportScanDataThread*>(thread)->m_stop;
}

void CImportScanDataThread::Run()
{
    try {
        const uint32_t start = static_cast<uint32_t>(VelmoraBased::velmora_getticks());
        const QByteArray path = m_recordPath.toUtf8();
        EngineLink::ScanViews views;
        views.pathTree = m_pathTree;
        views.fileTypeTree = m_fileTypeTree;
        views.deletedTree = m_deletedTree;
        m_result = EngineLink::ImportScanRecord(views, path.constData(), &EnumDriveCallback, this);
        // Elapsed time is taken as an unsigned 32-bit difference, so it stays right across a wrap
        // of the tick counter: starting at 4294967000, a reading of 500 gives 796. Sleeping in 10
        // ms steps lets a stop be seen quickly.
        while (!m_stop && static_cast<uint32_t>(static_cast<uint32_t>(VelmoraBased::velmora_getticks()) - start) <=
                              g_minimumImportMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } catch (...) {
        // A thread entry lets nothing escape; the result stays a failure.
    }
    // Emitted from the worker thread, whatever the import's result.
    emit signalImportEnded();
}
