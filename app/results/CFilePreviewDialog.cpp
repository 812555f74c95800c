/*
 * Shows a fixed-size preview dialog whose stacked pages start on an animated loading page while a
 * reader, started in the constructor, reads the file's content. When the reader signals its end,
 * the dialog builds a page from the reader's result. Codes in the failure range get an error page.
 * Any other code gets a preview widget, which is given the text or picture that was read.
 * Meanwhile a 100 ms timer polls whether the read is stuck on a silent disk, and if so shows that
 * error page early. Every page answers through slotPreviewResultReturn, which either ends the
 * dialog with the recover code or copies the text that was read to the clipboard.
 */
#include "CFilePreviewDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "CBasePreviewWidget.h"
#include "CErrorDataWidget.h"
#include "CLoadingDataWidget.h"
#include "CPopupTitleBarWidget.h"
#include "CReadDataThread.h"
#include "EngineResultCalls.h"
#include "WorkflowVocabulary.h"

namespace {

// How often the preview looks whether its read waits on a silent disk.
constexpr int kReadLookMs = 100;

// Frees a reader its dialog has let go of, once the reader has ended.
void DeleteWhenOrphaned(CReadDataThread* reader)
{
    // The destructor clears the parent only of a reader that is still running. A reader that ended
    // while its dialog lived keeps its parent, is skipped here, and is deleted along with the
    // dialog.
    if (reader->parent() == nullptr) reader->deleteLater();
}

}  // namespace

CFilePreviewDialog::CFilePreviewDialog(QWidget* parent, const QString& pathText, int row, unsigned long long fileSize,
                                       const tagExportSelection& selection)
    : CPopupDialog(parent, true, true, true), m_pathText(pathText)
{
    setFixedSize(600, 420);
    SetTitleLabelText(QStringLiteral("文件预览"));
    SetTitleLabelFixedHeight(26);
    m_titleBar->setFixedHeight(28);
    m_pages = new QStackedWidget(this);
    m_contentLayout->addWidget(m_pages, 0, Qt::AlignCenter);
    m_loading = new CLoadingDataWidget(m_pages);
    m_pages->addWidget(m_loading);
    m_loading->StartAnimation();

    m_reader = EngineLink::MakePreviewReader(this, row, fileSize, selection);
    // Queued, so the dialog builds its page from the event loop rather than inside the reader's
    // emit.
    connect(m_reader, &CReadDataThread::signalReadEnded, this, &CFilePreviewDialog::slotReadDataThreadFinished,
            Qt::QueuedConnection);
    // The lambda captures a copy of the pointer, not this, and uses the reader as its context
    // object, so it can still run after the dialog has been destroyed.
    CReadDataThread* reader = m_reader;
    connect(
        m_reader, &CReadDataThread::signalReadEnded, m_reader, [reader] { DeleteWhenOrphaned(reader); },
        Qt::QueuedConnection);
    m_reader->Start();
    m_readLook = new QTimer(this);
    connect(m_readLook, &QTimer::timeout, this, &CFilePreviewDialog::slotLookAtRead);
    m_readLook->start(kReadLookMs);
}

// The reader is only asked to stop, never waited for. Clearing its parent keeps QObject child
// deletion from destroying a running reader, and the queued DeleteWhenOrphaned frees it once it
// ends.
CFilePreviewDialog::~CFilePreviewDialog()
{
    // As a child the reader would be deleted here, which waits for it.
    if (m_reader->IsRunning()) {
        m_reader->RequestStop();
        m_reader->setParent(nullptr);
    }
}

void CFilePreviewDialog::slotReadDataThreadFinished()
{
    // Stopping the poll keeps a late silent-disk check from pushing an error page over the real
    // result.
    m_readLook->stop();
    QWidget* page = CreateResultPage();
    // A result type with no preview widget gives no page, so the loading page stays current and
    // keeps animating.
    if (page == nullptr) return;
    ShowPage(page);
}

void CFilePreviewDialog::slotLookAtRead()
{
    // Runs every kReadLookMs until the reader reports a silent disk. The timer is then stopped, so
    // the error page is added only once.
    if (!m_reader->WaitsOnSilentDisk()) return;
    m_readLook->stop();
    auto* page = new CErrorDataWidget(m_pages, CReadDataThread::kReadSourceSilent);
    connect(page, &CErrorDataWidget::signalPreviewResultReturn, this, &CFilePreviewDialog::slotPreviewResultReturn);
    ShowPage(page);
}

void CFilePreviewDialog::ShowPage(QWidget* page)
{
    // Earlier pages are never removed. A silent-disk page followed by the real result leaves both
    // in the stack, with the newer one current.
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    m_loading->StopAnimation();
}

QWidget* CFilePreviewDialog::CreateResultPage()
{
    const int result = m_reader->GetReadResult();
    // Every code from kReadTooLarge through kReadSourceSilent is treated as a failure. Values
    // outside that range go to the preview factory.
    if (result >= CReadDataThread::kReadTooLarge && result <= CReadDataThread::kReadSourceSilent) {
        auto* page = new CErrorDataWidget(m_pages, result);
        connect(page, &CErrorDataWidget::signalPreviewResultReturn, this, &CFilePreviewDialog::slotPreviewResultReturn);
        return page;
    }
    CBasePreviewWidget* page = CBasePreviewWidget::CreatePreviewWidgetByType(m_pages, result);
    if (page == nullptr) return nullptr;
    QVariant data;
    // data stays an empty QVariant when the result is neither text nor picture, or when the reader
    // holds no text or image.
    if (result == CReadDataThread::kReadText && m_reader->GetText()) data = *m_reader->GetText();
    if (result == CReadDataThread::kReadPicture && m_reader->GetImage())
        data = QPixmap::fromImage(*m_reader->GetImage());
    page->Initialize(data, m_pathText, result);
    connect(page, &CBasePreviewWidget::signalPreviewResultReturn, this, &CFilePreviewDialog::slotPreviewResultReturn);
    return page;
}

void CFilePreviewDialog::slotPreviewResultReturn(int code)
{
    // Recover ends the dialog with that code as its result. Copy does something only when the read
    // produced text, and otherwise is ignored.
    if (code == kPreviewRecover) {
        done(kPreviewRecover);
    } else if (code == kPreviewCopy && m_reader->GetReadResult() == CReadDataThread::kReadText && m_reader->GetText()) {
        QApplication::clipboard()->setText(*m_reader->GetText(), QClipboard::Clipboard);
    }
}
