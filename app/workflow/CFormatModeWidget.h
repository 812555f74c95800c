// The mode page of the formatted-partition recovery: the partitions as tiles.
#pragma once

#include "CBaseModeWidget.h"

class QTableWidget;

class CFormatModeWidget : public CBaseModeWidget {
    Q_OBJECT
public:
    explicit CFormatModeWidget(QWidget* parent);

    void Initialize() override;
    void Uninitialize(bool dropDrives) override;
    // Once a drive is remembered, adds its file system and a new drive number to the choice the
    // base fills.
    void FillDriveChoice(DriveChoice& choice) override;

public slots:
    void slotRefershDriveThreadFinished() override;

protected:
    // Tells whether a listed partition is the remembered drive, by serial, size and identifier.
    bool MatchDriveNumber(const tagSCAN_DISK_INFORMATION& info) override;
    void UpdateCheckBoxState() override;

private:
    QLabel* m_hintLabel = nullptr;
    QTableWidget* m_driveTable = nullptr;
    QLabel* m_spacerLabel = nullptr;
};
