// The wizard's scan-kind page, shown after a partition was chosen: quick,
// deep or formatted-partition recovery, and for the last the file system the
// partition had before it was formatted.
#pragma once

#include <vector>

#include "CRecoveryBaseWidget.h"
#include "WorkflowVocabulary.h"

class CScanItemWidget;
class QPushButton;

class CScanSelectWidget : public CRecoveryBaseWidget {
    Q_OBJECT
public:
    // Option ids of the tiles.
    static constexpr int kQuickOption = 0;
    static constexpr int kDeepOption = 1;
    static constexpr int kFormattedOption = 3;

    explicit CScanSelectWidget(QWidget* parent);

    void Initialize() {}
    void Uninitialize() {}
    // 0 deleted files, 5 deep scan or 1 formatted partition.
    int GetRecoveryMode() const { return m_recoveryMode; }
    // For the formatted option asks each time; negative: the user cancelled.
    int GetFileSystemType();

signals:
    void signalScanSelectReturn(int code);

public slots:
    void slotScanItemCheckStateChange(int scanType, bool doubleClick);
    void slotGotoScanPage(bool);
    void slotReturnPrePage(bool);
    void slotReturnHomePage(bool);

private:
    QLayout* BuildTopRow();
    QLayout* BuildOptions();

    QPushButton* m_startButton = nullptr;
    std::vector<CScanItemWidget*> m_items;
    int m_recoveryMode = kModeDeleted;
    int m_fileSystem = 0;
};
