// The mode page of deleted files (quick mode 0) and of the recycle bin
// (quick mode 3): the common areas above the partitions of the computer.
#pragma once

#include "CCommonAreaModeWidget.h"

class QTableWidget;

class CQuickModeWidget : public CCommonAreaModeWidget {
    Q_OBJECT
public:
    CQuickModeWidget(QWidget* parent, int quickMode);

    void Initialize() override;
    void Uninitialize(bool dropDrives) override;
    void FillDriveChoice(DriveChoice& choice) override;

public slots:
    void slotRefershDriveThreadFinished() override;

protected:
    bool MatchDriveNumber(const tagSCAN_DISK_INFORMATION& info) override;
    void UpdateCheckBoxState() override;

private:
    QTableWidget* m_driveTable = nullptr;
    int m_quickMode = 0;
};
