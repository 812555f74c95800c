/*
 * Sets the pictures of the date-range pickers from shell resource files. Button icons get fixed
 * sizes, 16 pixels for the calendar and 14 for the close cross, and the range label is centred.
 */
#include "DatePickerPictures.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "ShellWidgetSupport.h"

void ShowCalendarPicture(QPushButton* button)
{
    button->setIcon(QIcon(ShellResourcePath("/Resources/icon_custom.png")));
    button->setIconSize(QSize(16, 16));
}

void ShowRangePicture(QLabel* label)
{
    label->setPixmap(QPixmap(ShellResourcePath("/Resources/search_date_range.png")));
    label->setAlignment(Qt::AlignCenter);
}

void ShowRangeClosePicture(QPushButton* button)
{
    button->setIcon(QIcon(ShellResourcePath("/Resources/search_icon_clear.png")));
    button->setIconSize(QSize(14, 14));
}
