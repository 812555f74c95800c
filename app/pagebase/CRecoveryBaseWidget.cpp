/*
 * Builds the optional home and back buttons a page asks for, and paints the page background with a
 * top divider and an optional grey bottom band.
 */
#include "CRecoveryBaseWidget.h"

#include <QIcon>
#include <QPainter>
#include <QPushButton>

#include "CIconTextButton.h"
#include "ShellWidgetSupport.h"

namespace {

const QColor kLineColour(232, 232, 232);
const QColor kGreyFill(249, 249, 249);

}  // namespace

CRecoveryBaseWidget::CRecoveryBaseWidget(QWidget* parent, bool backButton, bool homeButton, bool greyBackground,
                                         int bottomBand)
    : CDeviceOfflineManager(parent), m_bottomBandHeight(bottomBand), m_greyBackground(greyBackground)
{
    // A button exists only when its flag is set; otherwise its pointer stays null for subclasses
    // to check.
    if (homeButton) {
        m_pBackHomeButton = new QPushButton(this);
        m_pBackHomeButton->setFixedSize(80, 50);
        m_pBackHomeButton->setObjectName("btBackHomePage");
        m_pBackHomeButton->setIcon(QIcon(ShellResourcePath("/Resources/common_btn_home_normal.png")));
        m_pBackHomeButton->setIconSize(QSize(24, 24));
    }
    if (backButton) {
        m_pBackButton = new CIconTextButton(this, ICON_TEXT_PLAIN, QString(), QString(), QString());
        m_pBackButton->setFixedSize(70, 30);
    }
    setAttribute(Qt::WA_DeleteOnClose);
}

void CRecoveryBaseWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(kLineColour);
    painter.fillRect(rect(), m_greyBackground ? kGreyFill : QColor(Qt::white));
    // A band height of 0 or less draws no band; a height of 400 with a band of 60 fills rows 340
    // to 399 and draws the line at y 340.
    if (m_bottomBandHeight > 0) {
        const int top = height() - m_bottomBandHeight;
        painter.fillRect(QRect(0, top, width(), m_bottomBandHeight), kGreyFill);
        painter.drawLine(0, top, width(), top);
    }
    painter.drawLine(0, 0, width(), 0);
}
