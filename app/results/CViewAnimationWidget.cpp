#include "CViewAnimationWidget.h"

#include <QMovie>

#include "CEngineTask.h"
#include "EngineResultCalls.h"
#include "LoadingAnimation.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"

namespace {

constexpr int kPollMs = 100;

}  // namespace

CViewAnimationWidget::CViewAnimationWidget(QWidget* parent) : QWidget(parent)
{
    m_movie = AddLoadingAnimation(this);
}

CViewAnimationWidget::~CViewAnimationWidget()
{
    Uninitialize();
}

void CViewAnimationWidget::Initialize(int treeType, QStandardItem* node, QListModelCommon* list,
                                      QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
                                      QTreeItemModelEx* deletedTree)
{
    if (!m_listing) {
        m_listing = new CEngineTask(eEngineTask::Listing, this);
        connect(m_listing, &CEngineTask::signalEnded, this, &CViewAnimationWidget::slotLoadDataEnded);
    }
    QTreeItemModelEx* tree = treeType == kPathTree ? pathTree : treeType == kFileTypeTree ? fileTypeTree : deletedTree;
    if (tree) tree->m_pSelectedItem = node;
    m_movie->start();
    EngineLink::ScanViews views;
    views.list = list;
    views.pathTree = pathTree;
    views.fileTypeTree = fileTypeTree;
    views.deletedTree = deletedTree;
    EngineLink::StartListing(node, treeType, views);
    m_listing->Follow(kPollMs);
}

void CViewAnimationWidget::Uninitialize()
{
    // The walk writes into the list the page is about to free.
    if (m_listing && m_listing->IsFollowed()) m_listing->Leave();
    m_movie->stop();
}

void CViewAnimationWidget::slotLoadDataEnded()
{
    emit signalLoadDataFinished();
}
