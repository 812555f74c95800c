// The loading overlay of the result browser: plays an animation while the
// engine lists a tree node into a list and polls the listing task every
// 100 ms until it has ended.
#pragma once

#include <QWidget>

#include <memory>

class CEngineTask;
class QListModelCommon;
class QMovie;
class QStandardItem;
class QTreeItemModelEx;

class CViewAnimationWidget : public QWidget {
    Q_OBJECT
public:
    explicit CViewAnimationWidget(QWidget* parent = nullptr);
    ~CViewAnimationWidget() override;

    // Starts listing node of the tree of treeType into list and polls the task.
    void Initialize(int treeType, QStandardItem* node, QListModelCommon* list, QTreeItemModelEx* pathTree,
                    QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree);
    // Leaves the listing: one that still runs is asked to stop and waited for.
    void Uninitialize();
    // Asks a listing that still runs to stop and returns at once.
    void AskStop();

signals:
    void signalLoadDataFinished();

private slots:
    void slotLoadDataEnded();

private:
    QMovie* m_movie = nullptr;
    std::unique_ptr<CEngineTask> m_listing;
};
