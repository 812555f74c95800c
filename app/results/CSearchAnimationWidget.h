// The search runner: turns a search-box text of one search kind, or a filter
// record, into the engine's search, plays an animation and polls the search
// task every 100 ms until it has ended.
#pragma once

#include <QWidget>

#include <memory>

#include "PageRecords.h"

class CEngineTask;
class QListModelCommon;
class QMovie;
class QTreeItemModelEx;

class CSearchAnimationWidget : public QWidget {
    Q_OBJECT
public:
    explicit CSearchAnimationWidget(QWidget* parent = nullptr);
    ~CSearchAnimationWidget() override;

    // Searches the tree for text of kind (0 name, 1 size, 2 time, 3 format) into list.
    void Initialize(const QString& text, QTreeItemModelEx* tree, QListModelCommon* list, int kind);
    void Initialize(const tagFINDFILES_PARA_NEW& criteria, QTreeItemModelEx* tree, QListModelCommon* list);
    // Leaves the search: one still running is asked to stop and waited for.
    void Uninitialize();
    // Asks a search that still runs to stop and returns at once.
    void AskStop();

    // The criteria a search of kind for text hands to the engine; the name
    // points into nameText, which must outlive the record.
    static tagFINDFILES_PARA_EX BuildCriteria(const QString& text, int kind, QByteArray& nameText);
    static void InnerSearchSize(const QString& text, tagFINDFILES_PARA_EX& criteria);
    static void InnerSearchDate(const QString& text, tagFINDFILES_PARA_EX& criteria);
    static void InnerSearchFormat(const QString& text, QString& format);

signals:
    void signalSearchDataFinished();

private slots:
    void slotSearchDataEnded();

private:
    void StartPolling(std::unique_ptr<CEngineTask> search);

    QMovie* m_movie = nullptr;
    std::unique_ptr<CEngineTask> m_search;
};
