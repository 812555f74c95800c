// A push button that paints an icon and a text itself, in one of five looks.
#pragma once

#include <QPixmap>
#include <QString>

#include "CHoverPressButton.h"

enum IconTextButtonType : int {
    ICON_TEXT_PLAIN = 0,             // icon and text, no background
    ICON_TEXT_FILLED = 1,            // icon and white text on a blue fill
    ICON_TEXT_OUTLINED = 2,          // outlined, filled while hovered
    ICON_TEXT_ROUNDED = 3,           // rounded outline, icon then text
    ICON_TEXT_ROUNDED_TRAILING = 4,  // rounded outline, text then icon
};

class CIconTextButton : public CHoverPressButton {
    Q_OBJECT
public:
    // An empty text shows "返回"; an empty icon path loads the back icon.
    CIconTextButton(QWidget* parent, IconTextButtonType look, const QString& text, const QString& normalIcon,
                    const QString& activeIcon);

    // Marks the button as the current one (active colour); no repaint of its own.
    void SetButtonCurrentShow(bool current);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect IconRect(const QPixmap& icon, int x) const;
    QRect TextRect(const QPixmap& icon) const;
    void PaintFilled(QPainter& painter, const QPixmap& icon, const QColor& fill) const;
    void PaintOutlined(QPainter& painter, const QPixmap& icon) const;
    void PaintRounded(QPainter& painter, const QPixmap& icon) const;
    void PaintRoundedTrailing(QPainter& painter, const QPixmap& icon) const;

    QString m_text;
    QPixmap m_activeIcon;
    QPixmap m_normalIcon;
    IconTextButtonType m_look;
    bool m_current = false;
};
