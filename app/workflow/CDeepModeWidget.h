// The mode page of the deep scan: whole disks and partitions in two tables.
#pragma once

#include "CBaseModeWidget.h"

class QTableWidget;

class CDeepModeWidget : public CBaseModeWidget {
    Q_OBJECT
public:
    explicit CDeepModeWidget(QWidget* parent);

    void Initialize() override;
    void Uninitialize(bool dropDrives) override;
    void FillDriveChoice(DriveChoice& choice) override;

public slots:
    void slotRefershDriveThreadFinished() override;

protected:
    bool MatchDriveNumber(const tagSCAN_DISK_INFORMATION& info) override;
    void UpdateCheckBoxState() override;

private:
    void ShowTables(bool shown);

    // Heading of the disk table, carrying the whole-disk count.
    QLabel* m_diskAreaLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    QTableWidget* m_partitionTable = nullptr;
    QTableWidget* m_diskTable = nullptr;
    // A 90 px gap above the animation, visible only in the wait state.
    QLabel* m_spacerLabel = nullptr;
};
