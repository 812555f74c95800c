/*
 * Paints a full-size dark veil with a guide picture, a line of text and an outlined button, and
 * closes when that button is left-clicked. The button's area is only known after painting:
 * paintEvent computes it, and the event filter tests clicks against it.
 */
#include "CRenameGuideWidget.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "ShellWidgetSupport.h"

namespace {

// Alpha out of 255, so the veil is about three-quarters opaque black.
constexpr int kVeilAlpha = 191;

QFont GuideFont(int pixels)
{
    QFont font("Microsoft YaHei");
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

CRenameGuideWidget::CRenameGuideWidget(QWidget* parent)
    : QWidget(parent),
      m_background(ShellResourcePath("/Resources/rename_guide_bg.png")),
      m_guideText(QStringLiteral("将数字名称文件进行名称修复")),
      m_buttonText(QStringLiteral("我知道了"))
{
    // The widget filters its own events, so mouse presses reach eventFilter before normal
    // handling.
    installEventFilter(this);
}

void CRenameGuideWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QLinearGradient veil(0, 0, 0, height());
    // All three stops share one color, so the veil is the same from top to bottom.
    for (qreal stop : {0.0, 0.5, 1.0}) veil.setColorAt(stop, QColor(0, 0, 0, kVeilAlpha));
    painter.fillRect(rect(), veil);

    const int middle = width() / 2;
    const int pictureHeight = m_background.height();
    painter.drawPixmap(middle - 120, 85, m_background);

    painter.setFont(GuideFont(18));
    painter.setPen(Qt::white);
    const int textLeft = middle - QFontMetrics(painter.font()).horizontalAdvance(m_guideText) / 2;
    painter.drawText(QRect(QPoint(textLeft, pictureHeight + 105), QPoint(textLeft + 249, pictureHeight + 144)),
                     Qt::AlignCenter, m_guideText);

    painter.setBrush(QColor(255, 255, 255, 0));
    // Stored for eventFilter. Before the first paint it is an empty QRect, which contains no
    // point, so early clicks do nothing.
    m_buttonRect = QRect(QPoint(middle - 47, pictureHeight + 160), QPoint(middle + 46, pictureHeight + 189));
    painter.drawRoundedRect(m_buttonRect, 17, 17);
    painter.setFont(GuideFont(14));
    painter.drawText(QRect(middle - 27, pictureHeight + 165, 94, 30), m_buttonText);
}

bool CRenameGuideWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The press is not consumed here; the base filter's result decides whether it goes on.
        if (press->button() == Qt::LeftButton && m_buttonRect.contains(press->localPos().toPoint())) close();
    }
    return QWidget::eventFilter(watched, event);
}
