// The mode page of removable disks and memory cards: the partitions of
// removable devices, or an empty panel with a refresh link.
#pragma once

#include "CBaseModeWidget.h"

class CHyperlinkLabel;
class QTableWidget;

class CExternalHardModeWidget : public CBaseModeWidget {
    Q_OBJECT
public:
    explicit CExternalHardModeWidget(QWidget* parent);

    void Initialize() override;
    void Uninitialize(bool dropDrives) override;

public slots:
    void slotRefershDriveThreadFinished() override;
    void slotRefreshDrives(const QString& link);

protected:
    void UpdateCheckBoxState() override;

private:
    QWidget* MakeEmptyPanel();

    QLabel* m_hintLabel = nullptr;
    QTableWidget* m_partitionTable = nullptr;
    QLabel* m_topSpacer = nullptr;
    QLabel* m_bottomSpacer = nullptr;
    QWidget* m_emptyPanel = nullptr;
    QLabel* m_pictureLabel = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QLabel* m_connectLabel = nullptr;
    CHyperlinkLabel* m_refreshLink = nullptr;
};
