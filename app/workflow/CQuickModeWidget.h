// The mode page of deleted files (quick mode 0) and of the recycle bin
// (quick mode 3): the common areas above the partitions of the computer.
#pragma once

#include "CBaseModeWidget.h"

class CCustomSelectItemWidget;
class QTableWidget;

class CQuickModeWidget : public CBaseModeWidget {
    Q_OBJECT
public:
    CQuickModeWidget(QWidget* parent, int quickMode);

    void Initialize() override;
    void Uninitialize(bool dropDrives) override;
    void GetSelectDriveInfo(QListModelCommon*& diskList, QListModelCommon*& driveList, int& itemIndex, int& value,
                            QString& name, bool flag) override;
    bool InitRecycleScanDrive() override;
    // Binds every common area to the listed partition that holds its folder.
    void UpdateCustomAreaDriveNumber();
    int GetRecycleVolume() const { return m_recycleVolume; }

public slots:
    void slotRefershDriveThreadFinished() override;
    void slotCustomAreaChange(QWidget* tile);

protected:
    bool MatchDriveNumber(const tagSCAN_DISK_INFORMATION& info) override;
    void UpdateCheckBoxState() override;

private:
    void AddAreaTile(int column, int areaType, const QString& title, const char* icon);
    // The row of the listed partition that holds the area's folder, or -1.
    int RowOfArea(const CCustomSelectItemWidget& tile) const;

    QTableWidget* m_driveTable = nullptr;
    QTableWidget* m_areaTable = nullptr;
    int m_quickMode = 0;
    int m_recycleVolume = -1;
};
