// The base of every workflow and results page: the disconnected-drive prompt,
// an optional back and home button (placed and connected by the page), the
// painted page frame and delete-on-close.
#pragma once

#include "CDeviceOfflineManager.h"

class CIconTextButton;
class QPushButton;

class CRecoveryBaseWidget : public CDeviceOfflineManager {
    Q_OBJECT
public:
    CRecoveryBaseWidget(QWidget* parent, bool backButton, bool homeButton, bool greyBackground, int bottomBand);

protected:
    void paintEvent(QPaintEvent* event) override;

    int m_bottomBandHeight = 0;
    QPushButton* m_pBackHomeButton = nullptr;
    CIconTextButton* m_pBackButton = nullptr;
    bool m_greyBackground = false;
    // 6 home scene, 7 wizard scene; set by the pages that need it.
    int m_scene = 0;
};
