#include "CViewAnimationWidget.h"

#include <QMovie>

#include "CEngineTaskPoller.h"
#include "EngineResultCalls.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "LoadingAnimation.h"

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
        m_timer = new CEngineTaskPoller(eEngineTask::Listing, kPollMs, this);
        connect(m_timer, &CEngineTaskPoller::signalEnded, this, &CViewAnimationWidget::slotLoadDataEnded);
    }
    QTreeItemModelEx* tree = treeType == kTreePath ? pathTree : treeType == kTreeFileType ? fileTypeTree : deletedTree;
    if (tree) tree->m_pSelectedItem = node;
    m_movie->start();
    EngineLink::ScanViews views;
    views.list = list;
    views.pathTree = pathTree;
    views.fileTypeTree = fileTypeTree;
    views.deletedTree = deletedTree;
    EngineLink::StartListing(node, treeType, views);
    m_timer->start();
}

void CViewAnimationWidget::Uninitialize()
{
    if (m_timer && m_timer->isActive()) {
        m_timer->stop();
        // The walk writes into the list the page is about to free: it is asked
        // to stop, which it does at its next row, and its end is waited for.
        // (A listing asked to force-exit would read as forced for good.)
        CEngineTaskPoller::Request(eEngineTask::Listing, eTaskRequest::Stop);
        CEngineTaskPoller::WaitForEnd(eEngineTask::Listing, kStopPollMs);
    }
    m_movie->stop();
}

void CViewAnimationWidget::slotLoadDataEnded() { emit signalLoadDataFinished(); }
