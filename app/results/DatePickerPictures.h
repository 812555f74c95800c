// The pictures of the date-range pickers of the search popup's time panel and
// of the filter dialog: a calendar on the buttons that open the calendar, a
// dash between the start and the end, and a cross on the buttons that close a
// range (the filter dialog's date and size ranges).
#pragma once

class QLabel;
class QPushButton;

void ShowCalendarPicture(QPushButton* button);
void ShowRangePicture(QLabel* label);
void ShowRangeClosePicture(QPushButton* button);
