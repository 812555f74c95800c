/*
 * A fixed 546-pixel-wide panel: an icon column beside a column of two rich-text tips. ShowForScan
 * prepares it for a new scan. After each health check, ShowHealth switches between the calm tips
 * and one alarm line through ShowTips, which records m_alarm for IsAlarm.
 */
#include "CScanTipsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "ScanTips.h"
#include "ShellWidgetSupport.h"

namespace {

QLabel* IconLabel(QWidget* parent, const char* picture)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(ShellResourcePath(picture)));
    // Icons start hidden until ShowForScan or ShowTips reveals them.
    label->hide();
    return label;
}

}  // namespace

CScanTipsPanel::CScanTipsPanel(QWidget* parent) : QWidget(parent)
{
    setFixedSize(546, 88);
    auto* icons = new QVBoxLayout();
    m_spacer = new QWidget(this);
    m_spacer->setFixedSize(1, 4);
    m_spacer->hide();
    m_deepIcon = IconLabel(this, "/Resources/icon_Depth scan.png");
    m_deviceIcon = IconLabel(this, "/Resources/icon_Device_connection.png");
    icons->addWidget(m_spacer);
    icons->addWidget(m_deepIcon);
    icons->addWidget(m_deviceIcon);
    icons->addStretch();
    auto* texts = new QVBoxLayout();
    m_firstTip = new QLabel(this);
    m_secondTip = new QLabel(this);
    for (QLabel* tip : {m_firstTip, m_secondTip}) {
        tip->setObjectName("scanTip");
        tip->setTextFormat(Qt::RichText);
        tip->setWordWrap(true);
        texts->addWidget(tip);
    }
    texts->addStretch();
    auto* panel = new QHBoxLayout(this);
    panel->setContentsMargins(12, 10, 12, 6);
    panel->addLayout(icons);
    panel->addLayout(texts, 1);
}

void CScanTipsPanel::ShowForScan(bool deep)
{
    if (deep) {
        m_firstTip->setText(DeepScanTip());
        m_secondTip->setText(DeviceTip());
    }
    m_deepIcon->setVisible(deep);
    m_deviceIcon->setVisible(deep);
}

void CScanTipsPanel::ShowHealth(eScanHealth health)
{
    switch (health) {
    case eScanHealth::Normal: ShowTips(false, 88, DeepScanTip(), DeviceTip()); break;
    // Read errors get a 116-pixel panel; the other alarms and the calm tips get 88.
    case eScanHealth::ReadError: ShowTips(true, 116, HealthTip(health), QString()); break;
    default: ShowTips(true, 88, HealthTip(health), QString()); break;
    }
}

void CScanTipsPanel::ShowTips(bool alarm, int panelHeight, const QString& first, const QString& second)
{
    m_alarm = alarm;
    m_spacer->setVisible(alarm);
    setFixedHeight(panelHeight);
    // The deep icon label also carries the alarm picture, so the calm path must set its own
    // picture back.
    m_deepIcon->setPixmap(
        QPixmap(ShellResourcePath(alarm ? "/Resources/icon_error_tips.png" : "/Resources/icon_Depth scan.png")));
    m_deepIcon->show();
    // An alarm shows one line: the device icon and second tip hide, and the spacer above moves the
    // icon down by 4 pixels.
    m_deviceIcon->setVisible(!alarm);
    m_secondTip->setVisible(!alarm);
    m_firstTip->setText(first);
    m_secondTip->setText(second);
}
