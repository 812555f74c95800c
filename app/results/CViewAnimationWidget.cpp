#include "CViewAnimationWidget.h"

#include <QMovie>
#include <QTimer>

#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "LoadingAnimation.h"
#include "VelmoraBasedSystem.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

constexpr int kPollMs = 100;
// A listing asked to stop ends at its next row.
constexpr int kStopPollMs = 5;

}  // namespace

CViewAnimationWidget::CViewAnimationWidget(QWidget* parent) : QWidget(parent) { m_movie = AddLoadingAnimation(this); }

CViewAnimationWidget::~CViewAnimationWidget() { Uninitialize(); }

void CViewAnimationWidget::Initialize(int treeType, QStandardItem* node, QListModelCommon* list,
                                      QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
                                      QTreeItemModelEx* deletedTree)
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(kPollMs);
        connect(m_timer, &QTimer::timeout, this, &CViewAnimationWidget::slotLoadDataTimeout);
    }
    QTreeItemModelEx* tree = treeType == kTreePath ? pathTree : treeType == kTreeFileType ? fileTypeTree : deletedTree;
    if (tree) tree->m_pSelectedItem = node;
    m_movie->start();
    tagTreeListInfo views;
    views.pList = list;
    views.pPathTree = pathTree;
    views.pFileTypeTree = fileTypeTree;
    views.pDeletedTree = deletedTree;
    GetScanDrive()->StartShowTreeChild(node, static_cast<E_TREE_TYPE>(treeType), views, 0);
    m_timer->start();
}

void CViewAnimationWidget::Uninitialize()
{
    if (m_timer && m_timer->isActive()) {
        m_timer->stop();
        // The walk writes into the list the page is about to free: it is asked
        // to stop, which it does at its next row, and its end is waited for.
        // (A listing asked to force-exit would read as forced for good.)
        IDataRecoveryScanDriver* driver = GetScanDrive();
        driver->SetTaskState(kThreadStateStop, kThreadListing);
        while (driver->GetTaskState(kThreadListing) != kThreadStateNotRunning)
            VelmoraBased::velmora_sleep(kStopPollMs);
    }
    m_movie->stop();
}

void CViewAnimationWidget::slotLoadDataTimeout()
{
    if (GetScanDrive()->GetTaskState(kThreadListing) != kThreadStateNotRunning) return;
    m_timer->stop();
    emit signalLoadDataFinished();
}
