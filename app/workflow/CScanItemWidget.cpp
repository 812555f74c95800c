/*
 * Shows one scan choice as a card, with a check mark, an icon, a title and a wrapped description,
 * and paints its fill and border from the checked state. The card filters its own mouse presses
 * and double-clicks. A press on an unchecked card, or any double-click inside it, checks the card
 * and emits signalScanItemStateChanage with the scan type and whether the event was a
 * double-click. Clicks only ever check the card; unchecking is left to callers of SetChecked.
 */
#include "CScanItemWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

namespace {

const QColor kAccent(0x17, 0x8E, 0xF0);
const QColor kUncheckedFill(0xF9, 0xF9, 0xF9);
constexpr int kCheckedFillAlpha = 25;

}  // namespace

CScanItemWidget::CScanItemWidget(QWidget* parent, int scanType, const QString& icon, const QString& title,
                                 const QString& description)
    : QWidget(parent),
      m_scanType(scanType),
      m_checkLabel(new QLabel(this)),
      m_iconLabel(new QLabel(this)),
      m_titleLabel(new QLabel(title, this)),
      m_descriptionLabel(new QLabel(description, this))
{
    m_iconLabel->setPixmap(QPixmap(icon));
    m_titleLabel->setObjectName("scanItemLabel");
    m_descriptionLabel->setObjectName("searchNoDataTipsLabel");
    // Plain text makes the description show exactly as given, with no markup read from it.
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_descriptionLabel->setWordWrap(true);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(10, 14, 10, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(m_checkLabel);
    titleRow->addSpacing(14);
    titleRow->addWidget(m_iconLabel);
    titleRow->addSpacing(6);
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->setContentsMargins(44, 0, 0, 10);
    descriptionRow->addWidget(m_descriptionLabel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(titleRow);
    layout->addLayout(descriptionRow);

    SetChecked(false);
    installEventFilter(this);
}

void CScanItemWidget::SetChecked(bool checked)
{
    // The check label is made in the constructor; this guard keeps a call without it from doing
    // anything.
    if (!m_checkLabel) return;
    m_checked = checked;
    m_checkLabel->setPixmap(QPixmap(ShellResourcePath(checked ? "/Resources/common_btn_selected_onlychoice.png"
                                                              : "/Resources/common_btn_selected_nocheck.png")));
}

bool CScanItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (!press && !doubleClick) return QWidget::eventFilter(watched, event);
    const QPoint where = static_cast<QMouseEvent*>(event)->pos();
    // The event position is in this widget's coordinates. It is mapped into the parent and tested
    // against the card's geometry there, or against rect() when the card has no parent.
    const bool inside = parentWidget() ? geometry().contains(mapToParent(where)) : rect().contains(where);
    if (inside && (doubleClick || !m_checked)) {
        SetChecked(true);
        emit signalScanItemStateChanage(m_scanType, doubleClick);
    }
    if (inside) update();
    // Both kinds of press are consumed, even outside the card, so they never reach the widget's
    // own mouse handlers.
    return true;
}

void CScanItemWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = kAccent;
    // An alpha of 25 out of 255 gives a faint tint of the accent colour behind a checked card.
    fill.setAlpha(kCheckedFillAlpha);
    painter.fillRect(rect(), m_checked ? fill : kUncheckedFill);
    painter.setPen(m_checked ? kAccent : QColor(Qt::white));
    // Shrinking the rect by one pixel keeps the right and bottom edges of the border inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
