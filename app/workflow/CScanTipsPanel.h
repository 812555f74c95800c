// The tips under the scanning page's buttons during a deep scan: what deep
// scanning does and to keep an external device connected, or, after a
// read-health alarm, what the check found. The page paints the tint behind
// the panel, calm or alarmed as the panel says.
#pragma once

#include <QString>
#include <QWidget>

#include "CScanReadHealth.h"

class QLabel;

class CScanTipsPanel : public QWidget {
    Q_OBJECT
public:
    explicit CScanTipsPanel(QWidget* parent);

    // Readies the calm tips for a fresh scan: only a deep scan shows them.
    void ShowForScan(bool deep);
    // The calm tips while the scan reads normally, else the finding's alarm.
    void ShowHealth(eScanHealth health);
    bool IsAlarm() const { return m_alarm; }

private:
    void ShowTips(bool alarm, int panelHeight, const QString& first, const QString& second);

    bool m_alarm = false;
    QWidget* m_spacer = nullptr;
    QLabel* m_deepIcon = nullptr;
    QLabel* m_deviceIcon = nullptr;
    QLabel* m_firstTip = nullptr;
    QLabel* m_secondTip = nullptr;
};
