/*
 * Recovery dialog on a page stack: the destination page comes first, and its export signal stores
 * the chosen folder and calls StartRecovery, which adds the progress page and makes it current.
 * The single-file Initialize copies the record and then runs the checked-items form with the
 * record's size and a count of one. The loose-argument forms only pack their arguments into a
 * tagExportSelection. Every close, the × or the desktop's, goes through slotCloseBtnClicked, which
 * asks before stopping a running recovery, and the dialog ends with one of two result codes.
 */
#include "CExportFileDialog.h"

#include <QCloseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "CExportPathSelectWidget.h"
#include "CExportTaskWidget.h"
#include "CMessageDialog.h"
#include "ShellWidgetSupport.h"

namespace {

// Result codes passed to done(): 1 when the user opens the destination, 2 when the dialog is
// closed.
constexpr int kTitleHeight = 28;
constexpr int kResultOpened = 1;
constexpr int kResultClosed = 2;

}  // namespace

CExportFileDialog::CExportFileDialog(QWidget* parent) : CPopupDialog(parent, true, true, true)
{
    SetTitleLabelText(ShellProductName());
    SetTitleLabelFixedHeight(kTitleHeight);
    m_pages = new QStackedWidget(this);
    m_pathPage = new CExportPathSelectWidget(m_pages);
    m_pathPage->setFixedSize(410, 160);
    m_pages->addWidget(m_pathPage);
    m_pages->setCurrentWidget(m_pathPage);
    m_contentLayout->addWidget(m_pages);
    connect(m_pathPage, &CExportPathSelectWidget::signalExportBtnClicked, this,
            &CExportFileDialog::slotExportBtnClicked);
}

void CExportFileDialog::Initialize(const tagExportSelection& selection, unsigned long long totalBytes,
                                   unsigned int fileCount)
{
    m_selection = selection;
    m_fileCount = fileCount;
    m_pathPage->Initialize(selection, totalBytes);
}

void CExportFileDialog::Initialize(const tagExportSelection& selection, const tagSTD_FILEINFO* record,
                                   const QString& fileName)
{
    m_singleFile = true;
    // A null record leaves the default record in place, whose size then becomes the total.
    if (record) m_singleRecord = *record;
    m_singleFileName = fileName;
    // Goes through the checked-items form so the selection and file count are stored the same way
    // for both cases.
    Initialize(selection, m_singleRecord.size, 1);
}

void CExportFileDialog::Initialize(int treeType, QListModelCommon* list, QTreeItemModelEx* pathTree,
                                   QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree,
                                   unsigned long long totalBytes, bool fromSearchList, unsigned int fileCount, bool)
{
    // The trailing flag is ignored.
    Initialize(tagExportSelection{treeType, list, pathTree, fileTypeTree, deletedTree, fromSearchList}, totalBytes,
               fileCount);
}

void CExportFileDialog::Initialize(int treeType, QListModelCommon* list, QTreeItemModelEx* pathTree,
                                   QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree,
                                   const tagSTD_FILEINFO* record, bool fromSearchList, const QString& fileName, bool)
{
    Initialize(tagExportSelection{treeType, list, pathTree, fileTypeTree, deletedTree, fromSearchList}, record,
               fileName);
}

void CExportFileDialog::slotExportBtnClicked(const QString& path)
{
    m_destination = path;
    StartRecovery();
}

// Builds a new progress page on each call, adds it to the stack and shows it.
void CExportFileDialog::StartRecovery()
{
    if (!m_pages) return;
    m_taskPage = new CExportTaskWidget(this);
    m_pathPage->setFixedSize(400, 280);
    connect(m_taskPage, &CExportTaskWidget::signalOpenPathBtnClicked, this, &CExportFileDialog::slotOpenPathBtnClicked);
    m_pages->addWidget(m_taskPage);
    // The single record is passed as a pointer into the dialog's own copy, so it stays valid as
    // long as the dialog.
    m_taskPage->Initialize(m_destination, m_selection, m_fileCount, m_singleFile ? &m_singleRecord : nullptr,
                           m_singleFile ? m_singleFileName : QString());
    m_pages->setCurrentWidget(m_taskPage);
}

void CExportFileDialog::slotCloseBtnClicked(bool)
{
    // A running recovery ends only at the user's word, and then shows what it
    // recovered and what not; the dialog closes at the next ×. It is held
    // while the user decides.
    if (m_taskPage && m_taskPage->IsRunning()) {
        // Holds the run while the question is open.
        m_taskPage->Hold(true);
        // The box deletes itself once closed.
        auto* box =
            new CMessageDialog(this, MESSAGE_TYPE_HINT, QStringLiteral("停止恢复"),
                               QStringLiteral("正在恢复数据，您确认要停止恢复吗？停止后尚未恢复的文件将不会被保存。"),
                               QString(), QString(), false);
        // A run that ends meanwhile (a cancel when a disk did not answer, its
        // last file done) leaves nothing to stop: the question goes with it.
        connect(m_taskPage, &CExportTaskWidget::signalFinished, box,
                [box] { box->done(CMessageDialog::ResultClosed); });
        // Only an explicit OK stops the run; any other answer, including the close sent when the
        // run finishes, releases the hold. Either way the dialog stays open until the next ×.
        if (box->exec() == CMessageDialog::ResultOk)
            m_taskPage->Stop();
        else
            m_taskPage->Hold(false);
        return;
    }
    // No progress page yet, or its run is over: the dialog closes with the closed code.
    done(kResultClosed);
}

void CExportFileDialog::closeEvent(QCloseEvent* event)
{
    // The × ends the dialog itself, through done(), when it may end.
    event->ignore();
    // Routes the desktop's close through the same check as the drawn ×.
    slotCloseBtnClicked(false);
}

// Ends the dialog with the opened code, leaving the caller to act on it.
void CExportFileDialog::slotOpenPathBtnClicked() { done(kResultOpened); }
