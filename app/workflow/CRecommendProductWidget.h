// The recommendation page of the phone-recovery entry: two product tiles and
// the application version; back and home both report code 0.
#pragma once

#include <vector>

#include "CRecoveryBaseWidget.h"

class CRecommendItemWidget;
class QLabel;

class CRecommendProductWidget : public CRecoveryBaseWidget {
    Q_OBJECT
public:
    explicit CRecommendProductWidget(QWidget* parent);

    void Initialize();
    void Uninitialize();

    const std::vector<CRecommendItemWidget*>& Tiles() const { return m_tiles; }

signals:
    void signalRecommendationReturn(int code);

public slots:
    void slotRecoveryReturn(bool checked);
    void slotRecoveryBaseGoHome(bool checked);

private:
    std::vector<CRecommendItemWidget*> m_tiles;
    QLabel* m_versionLabel;
};
