// The search popup's modification-time panel: a start and an end date picked
// on the calendar, above the history.
#pragma once

#include <QDate>

#include "CSearchTypeSetting.h"

class CCustomCalendarWidget;
class QLineEdit;
class QPushButton;

class CDateSearchWidget : public CSearchTypeSetting {
    Q_OBJECT
public:
    // calendarParent is the popup, so the calendar outlives a hidden panel.
    CDateSearchWidget(QWidget* parent, QStringList history, QWidget* calendarParent);

    void HideCalendarWidget();
    bool eventFilter(QObject* watched, QEvent* event) override;
    CCustomCalendarWidget* Calendar() const { return m_calendar; }

public slots:
    void slotSetCalendarTime(QDate date, int mode);

private:
    void OpenCalendar(int mode);
    bool PressedOn(const QWidget* widget, const QPoint& globalPos) const;

    QPushButton* m_startButton = nullptr;
    QPushButton* m_endButton = nullptr;
    QLineEdit* m_startField = nullptr;
    QLineEdit* m_endField = nullptr;
    CCustomCalendarWidget* m_calendar = nullptr;
    QString m_startText;
    QString m_endText;
    QDate m_startDate;
};
