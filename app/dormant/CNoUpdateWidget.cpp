/*
 * Shows the product logo, an up-to-date message, the current version and a close button. A click
 * on that button is forwarded as the widget's own signalCloseBtnClicked for the update dialog to
 * act on.
 */
#include "CNoUpdateWidget.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "CCheckUpdateWidget.h"
#include "ShellWidgetSupport.h"

namespace {

const char kMessageFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:16px; color:#666666;'>%1";

}  // namespace

CNoUpdateWidget::CNoUpdateWidget(QWidget* parent) : QWidget(parent)
{
    m_logoLabel = new QLabel(this);
    m_logoLabel->setPixmap(QPixmap(ShellResourcePath("/Resources/product_logo.png")));
    m_messageLabel = new QLabel(QString(kMessageFormat).arg(QStringLiteral("恭喜您，当前已是最新版本")), this);
    // The version line comes from the check page's shared helper, so both pages word it the same
    // way.
    m_versionLabel = new QLabel(CCheckUpdateWidget::VersionLabelText(), this);
    m_closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    m_closeBtn->setFixedSize(120, 36);
    m_closeBtn->setObjectName("updateCloseBtn");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_logoLabel, 0, Qt::AlignCenter);
    layout->addSpacing(10);
    layout->addWidget(m_messageLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_versionLabel, 0, Qt::AlignCenter);
    layout->addSpacing(20);
    layout->addWidget(m_closeBtn, 0, Qt::AlignCenter);

    connect(m_closeBtn, &QPushButton::clicked, this, &CNoUpdateWidget::slotCloseBtnClicked);
}

// The button's checked state is dropped; only the click is forwarded.
void CNoUpdateWidget::slotCloseBtnClicked(bool) { emit signalCloseBtnClicked(); }
