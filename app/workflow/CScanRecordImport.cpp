/*
 * Owns one import thread at a time. Start creates and runs it, its end arrives queued as
 * signalImportEnded, Finish reads the outcome and tears the thread down, and DropUnreadable
 * handles a record that yielded nothing.
 */
#include "CScanRecordImport.h"

#include <QWidget>

#include "CImportScanDataThread.h"
#include "CMessageDialog.h"
#include "ScanRecordQuery.h"

CScanRecordImport::CScanRecordImport(QWidget* page) : QObject(page), m_page(page) {}

CScanRecordImport::~CScanRecordImport() { Stop(); }

void CScanRecordImport::Start(QString& recordPath, QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
                              QTreeItemModelEx* deletedTree)
{
    m_thread = new CImportScanDataThread(recordPath, this, pathTree, fileTypeTree, deletedTree);
    connect(m_thread, &CImportScanDataThread::signalImportEnded, this, &CScanRecordImport::signalImportEnded,
            Qt::QueuedConnection);
    m_thread->Start();
}

void CScanRecordImport::Stop()
{
    if (!m_thread) return;
    // The connection is cut first, so a later end signal of this thread no longer reaches the page
    // while it is being stopped.
    disconnect(m_thread, nullptr, this, nullptr);
    m_thread->Stop();
    delete m_thread;  // its destructor joins the import's thread
    m_thread = nullptr;
}

EngineLink::eRecordImport CScanRecordImport::Finish()
{
    // A stopped import, or none at all, reads as Loaded; only an import that ran to its end
    // reports its own result.
    const EngineLink::eRecordImport end =
        m_thread && !m_thread->IsStopped() ? m_thread->Result() : EngineLink::eRecordImport::Loaded;
    Stop();
    return end;
}

void CScanRecordImport::DropUnreadable(QString& recordPath, EngineLink::eRecordImport end)
{
    if (end == EngineLink::eRecordImport::Unsound)
        SetScanRecordAside(recordPath);
    else
        MarkScanRecordUnreadable(recordPath);
    recordPath.clear();
    auto* box = new CMessageDialog(m_page, MESSAGE_TYPE_CAUTION, QString(),
                                   QStringLiteral("无法读取保存的扫描记录，记录可能已损坏，或其扫描的驱动器未连接。"),
                                   QString(), QString(), false);
    box->SetCancelButtonVisible(false);
    box->exec();
}
