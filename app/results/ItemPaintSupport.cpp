/*
 * Helpers the result views paint with: a font of the shell family at a pixel size, a fixed grey
 * text colour, the shown name of the recycle-bin folder, a check-box indicator drawn through a
 * widget's style, and the cursor tool tip. The functions share no state.
 */
#include "ItemPaintSupport.h"

#include <QCheckBox>
#include <QCursor>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

#include "ShellWidgetSupport.h"

QFont ItemFont(int pixelSize)
{
    QFont font(QString::fromUtf8(kShellFontFamily));
    font.setPixelSize(pixelSize);
    return font;
}

QColor ItemTextColor() { return QColor(102, 102, 102); }

QString ShownItemName(const QString& text)
{
    // The match ignores case, so "$recycle.bin" also reads as the localised name; every other
    // text, empty included, comes back unchanged.
    if (text.compare(QLatin1String("$RECYCLE.BIN"), Qt::CaseInsensitive) == 0) return QStringLiteral("回收站");
    return text;
}

void DrawItemCheckBox(QPainter* painter, const QRect& box, int iconSize, int state, QCheckBox* styled)
{
    QStyleOptionButton option;
    // initFrom takes the palette, direction and font of styled so its style sheet applies; the
    // state is replaced below, so the widget's own check state plays no part.
    option.initFrom(styled);
    // The indicator takes the icon size, centred in the box's area.
    option.rect = QRect(0, 0, iconSize, iconSize);
    option.rect.moveCenter(box.center());
    option.iconSize = QSize(iconSize, iconSize);
    option.state = QStyle::State_Enabled;
    if (state == Qt::Checked)
        option.state |= QStyle::State_On;
    else if (state == Qt::PartiallyChecked)
        option.state |= QStyle::State_NoChange;
    else
        option.state |= QStyle::State_Off;
    styled->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, styled);
}

void ShowItemToolTip(const QString& text)
{
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), text);
}
