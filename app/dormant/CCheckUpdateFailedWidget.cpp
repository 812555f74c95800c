/*
 * Shows a failure image, a message, the current version and two buttons stacked vertically. The
 * image is loaded once at construction. The version line comes from CCheckUpdateWidget so both
 * pages show the same text. Each button's click is forwarded through a slot to its own signal
 * without arguments, and whoever owns this page decides what close and retry do.
 */
#include "CCheckUpdateFailedWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "CCheckUpdateWidget.h"
#include "ShellWidgetSupport.h"

namespace {

const char kMessageFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:16px; color:#D0021B;'>%1";

}  // namespace

CCheckUpdateFailedWidget::CCheckUpdateFailedWidget(QWidget* parent) : QWidget(parent)
{
    m_imageLabel = new QLabel(this);
    const QPixmap image(ShellResourcePath("/Resources/common_image_defeat.png"));
    // When the image cannot be loaded the label is left empty rather than given a null pixmap.
    if (!image.isNull()) m_imageLabel->setPixmap(image.scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation));
    m_messageLabel = new QLabel(QString(kMessageFormat).arg(QStringLiteral("检查失败，请检查您的网络")), this);
    m_versionLabel = new QLabel(CCheckUpdateWidget::VersionLabelText(), this);
    m_closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    m_closeBtn->setFixedSize(120, 36);
    m_closeBtn->setObjectName("updateCloseBtn");
    m_retryBtn = new QPushButton(QStringLiteral("重试"), this);
    m_retryBtn->setFixedSize(120, 36);
    m_retryBtn->setObjectName("commonBtn");

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_closeBtn);
    buttons->addSpacing(26);
    buttons->addWidget(m_retryBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_imageLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_messageLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_versionLabel, 0, Qt::AlignCenter);
    layout->addSpacing(15);
    // The buttons are added as a row without stretches, so they keep their fixed 120 by 36 size.
    layout->addLayout(buttons);

    connect(m_closeBtn, &QPushButton::clicked, this, &CCheckUpdateFailedWidget::slotCloseBtnClicked);
    connect(m_retryBtn, &QPushButton::clicked, this, &CCheckUpdateFailedWidget::slotRetryBtnClicked);
}

// The clicked flag is dropped; only the event is passed on.
void CCheckUpdateFailedWidget::slotRetryBtnClicked(bool) { emit signalRetryBtnClicked(); }

void CCheckUpdateFailedWidget::slotCloseBtnClicked(bool) { emit signalCloseBtnClicked(); }
