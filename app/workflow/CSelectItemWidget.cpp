/*
 * A tile that handles its own mouse input: it filters its own events, turns a press or double
 * click inside it into HandleClick, and emits the page's signals from there. SetChecked only
 * changes pictures, so pages can set the state without feedback.
 */
#include "CSelectItemWidget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <utility>

#include "ShellWidgetSupport.h"

CSelectItemWidget::CSelectItemWidget(QWidget* parent, int tileType, QString name, int itemIndex, QString normalIcon,
                                     QString selectedIcon)
    : QWidget(parent),
      m_itemIndex(itemIndex),
      m_checkLabel(new QLabel(this)),
      m_iconLabel(new QLabel(this)),
      m_name(std::move(name)),
      m_tileType(tileType),
      m_normalIcon(std::move(normalIcon)),
      m_selectedIcon(std::move(selectedIcon))
{
    SetChecked(false);
    // Filtering itself routes every press and double click through eventFilter.
    installEventFilter(this);
}

void CSelectItemWidget::SetChecked(bool checked)
{
    if (!m_checkLabel) return;
    m_checked = checked;
    m_checkLabel->setPixmap(QPixmap(ShellResourcePath(checked ? "/Resources/common_btn_selected_onlychoice.png"
                                                              : "/Resources/common_btn_selected_nocheck.png")));
    const QString& icon = checked ? m_selectedIcon : m_normalIcon;
    // An empty icon path leaves the current icon in place.
    if (!icon.isEmpty()) m_iconLabel->setPixmap(QPixmap(icon));
}

bool CSelectItemWidget::IsClickInside(QEvent* event) const
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint where = parentWidget() ? mapToParent(mouse->pos()) : mouse->pos();
    // geometry() is in parent coordinates, hence the mapping; without a parent, the local rect
    // serves.
    return (parentWidget() ? geometry() : rect()).contains(where);
}

void CSelectItemWidget::HandleClick(bool doubleClick)
{
    emit signalPressed(this);
    // Pressing an already checked tile again emits no state change; a double click always does.
    if (doubleClick || !m_checked) {
        SetChecked(true);
        emit signalSelectItemStateChanage(this, doubleClick);
    }
    emit signalUpdateNextButtonText(m_quick);
    update();
}

bool CSelectItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (!press && !doubleClick) return QWidget::eventFilter(watched, event);
    if (IsClickInside(event)) HandleClick(doubleClick);
    // Presses and double clicks are consumed even outside the tile.
    return true;
}
