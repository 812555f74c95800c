/*
 * Runs one engine listing behind a loading animation. Initialize marks node as the selected item
 * of its tree, starts the movie and starts the listing with the target list and all three trees.
 * It then follows the task every CEngineTask::kFollowPeriodMs, relaying signalEnded as
 * signalLoadDataFinished. Uninitialize leaves the task and stops the movie, and the destructor
 * calls it as well.
 */
#include "CViewAnimationWidget.h"

#include <QMovie>

#include "CEngineTask.h"
#include "EngineResultCalls.h"
#include "LoadingAnimation.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"

CViewAnimationWidget::CViewAnimationWidget(QWidget* parent) : QWidget(parent) { m_movie = AddLoadingAnimation(this); }

CViewAnimationWidget::~CViewAnimationWidget() { Uninitialize(); }

void CViewAnimationWidget::Initialize(int treeType, QStandardItem* node, QListModelCommon* list,
                                      QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
                                      QTreeItemModelEx* deletedTree)
{
    // Any tree type other than the path or file-type tree selects the deleted tree.
    QTreeItemModelEx* tree = treeType == kPathTree ? pathTree : treeType == kFileTypeTree ? fileTypeTree : deletedTree;
    if (tree) tree->m_pSelectedItem = node;
    m_movie->start();
    EngineLink::ScanViews views;
    views.list = list;
    views.pathTree = pathTree;
    views.fileTypeTree = fileTypeTree;
    views.deletedTree = deletedTree;
    // Assigning m_listing releases any task it held before.
    m_listing = EngineLink::StartListing(node, treeType, views);
    connect(m_listing.get(), &CEngineTask::signalEnded, this, &CViewAnimationWidget::slotLoadDataEnded);
    m_listing->Follow(CEngineTask::kFollowPeriodMs);
}

void CViewAnimationWidget::Uninitialize()
{
    // The walk writes into the list the page is about to free.
    if (m_listing) m_listing->Leave();
    m_movie->stop();
}

void CViewAnimationWidget::AskStop()
{
    if (m_listing) m_listing->Stop();
}

void CViewAnimationWidget::slotLoadDataEnded() { emit signalLoadDataFinished(); }
