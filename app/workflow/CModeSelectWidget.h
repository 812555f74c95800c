// The home page: six recovery-mode tiles, the version and the machine
// identifier with a link that copies it. A press on a tile selects its mode
// and reports code 2.
#pragma once

#include <QString>

#include <vector>

#include "CRecoveryBaseWidget.h"
#include "ModeItemInfo.h"

class CModeItemWidget;
class QLabel;

class CModeSelectWidget : public CRecoveryBaseWidget {
    Q_OBJECT
public:
    // Takes the remote tile texts when the switch query has ended.
    explicit CModeSelectWidget(QWidget* parent);
    // Builds the tiles over these remote tile texts instead.
    CModeSelectWidget(QWidget* parent, std::vector<ModeItemInfo> remoteTexts);

    void Initialize();
    void Uninitialize();
    // The mode of the selected tile; -1 when none is selected.
    int GetRecoveryMode() const;
    // A tile's index equals its mode.
    void SetRecoveryMode(int index);
    // Index of the first remote text of that mode; -1 when there is none.
    int GetModeItemInfo(int mode) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // 2 a tile was pressed, 1 the phone-recovery entry, 7 a scene switch.
    void signalModeSelectReturn(int code);

public slots:
    void slotPhoneRecovery(bool);
    void slotChangeScene(const QString&);
    void slotUpdateModeItemText(const std::vector<ModeItemInfo>& remoteTexts);
    void slotCopyMid(const QString&);

private:
    void BuildTiles();
    QLayout* BuildBottomRow();

    int m_selectedItem = -1;
    std::vector<CModeItemWidget*> m_items;
    QLabel* m_midLabel = nullptr;
    std::vector<ModeItemInfo> m_remoteTexts;
};
