// The area page of the wizard scene: common areas, the local partitions and
// those of removable disks, a link to the lost-partition page and a floating
// phone-recovery button that widens while the mouse is over it.
#pragma once

#include "CCommonAreaModeWidget.h"

class CHyperlinkLabel;
class CPhoneAnimationButton;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTableWidget;

class CGuideModeWidget : public CCommonAreaModeWidget {
    Q_OBJECT
public:
    // Return codes: the lost-partition link, the phone-recovery button.
    static constexpr int kLostPartition = 2;
    static constexpr int kPhoneRecovery = 4;

    explicit CGuideModeWidget(QWidget* parent);

    void Initialize() override;
    void Uninitialize(bool dropDrives) override;
    void FillDriveChoice(DriveChoice& choice) override;

signals:
    void signalGuidePageReturn(int code);

public slots:
    void slotRefershDriveThreadFinished() override;
    void slotCustomAreaChange(QWidget* tile) override;
    void slotGotoPartionPage(const QString& link);
    void slotRefershExternalDrives(bool);
    void slotPhoneButtonState(bool entered);
    void slotGotoPhoneRecovery(bool);

protected:
    void UpdateCheckBoxState() override;
    void showEvent(QShowEvent* event) override;

private:
    QLayout* BuildRemovableRow();
    QLayout* BuildLostPartitionRow();
    void ClearPartitionTables();

    QTableWidget* m_localTable = nullptr;
    QTableWidget* m_removableTable = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QLabel* m_removableLabel = nullptr;
    QLabel* m_questionLabel = nullptr;
    QLabel* m_lostPartitionCaption = nullptr;
    CHyperlinkLabel* m_lostPartitionLink = nullptr;
    CPhoneAnimationButton* m_phoneButton = nullptr;
    QPropertyAnimation* m_phoneAnimation = nullptr;
};
