/*
 * Lays out a dialog's title bar from the parts CTitleBarWidget created and can paint a light grey
 * background. Only the close button and title label are asked of the base; either may be absent,
 * so both are checked before use, and the stretch between them pushes the label to the right end.
 */
#include "CPopupTitleBarWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

CPopupTitleBarWidget::CPopupTitleBarWidget(QWidget* parent, bool closeButton, bool titleLabel, bool paintBackground)
    : CTitleBarWidget(parent, closeButton, false, titleLabel, false, false), m_paintBackground(paintBackground)
{
    setFixedHeight(48);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 3);
    if (m_closeButton) {
        m_closeButton->setFixedSize(20, 20);
        m_closeButton->setObjectName("popwindCloseBtn");
        layout->addWidget(m_closeButton, 0, Qt::AlignCenter);
    }
    layout->setSpacing(0);
    layout->addStretch();
    if (m_titleLabel) {
        m_titleLabel->setObjectName("popLabelName");
        layout->addWidget(m_titleLabel);
    }
}

void CPopupTitleBarWidget::paintEvent(QPaintEvent*)
{
    // Without painting, the dialog's white panel shows through.
    if (!m_paintBackground) return;
    QPainter painter(this);
    // (1, 1) to (width - 1, height - 2), both inclusive.
    painter.fillRect(QRect(1, 1, width() - 1, height() - 2), QColor(250, 250, 250));
}
