/*
 * The search popup's modification-time panel: a row of start button and field, the range icon,
 * then end button and field, with a calendar that lives on another parent. Presses are caught by
 * an event filter on the panel and its four parts, and where a left press lands decides whether
 * the calendar opens for the start, for the end, or is hidden. The calendar's pick comes back
 * through slotSetCalendarTime, which fills the matching field, keeps the start date for checking
 * later end picks, closes the calendar and emits the joined range text.
 */
#include "CDateSearchWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "CCustomCalendarWidget.h"
#include "DatePickerPictures.h"

namespace {

// Calendar placement against the range icon's top-left corner.
const QPoint kCalendarOffset(-128, 24);

// Fields are disabled, so a date can only come from the calendar, never from typing.
QLineEdit* DateField(QWidget* parent, const char* objectName, const char* placeholder)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setFixedSize(90, 34);
    field->setEnabled(false);
    field->setPlaceholderText(QString::fromUtf8(placeholder));
    return field;
}

// Same 34-pixel height as the fields, so the row lines up without gaps.
QPushButton* DateButton(QWidget* parent, const char* objectName)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(30, 34);
    ShowCalendarPicture(button);
    return button;
}

}  // namespace

CDateSearchWidget::CDateSearchWidget(QWidget* parent, QStringList history, QWidget* calendarParent)
    : CSearchTypeSetting(parent, std::move(history))
{
    m_startButton = DateButton(this, "searchDateStartBtn");
    m_endButton = DateButton(this, "searchDateEndBtn");
    m_startField = DateField(this, "searchDateStartSetting", "起始时间");
    m_endField = DateField(this, "searchDateEndSetting", "截止时间");
    m_calendar = new CCustomCalendarWidget(calendarParent);
    m_spareLabel = new QLabel(this);
    m_spareLabel->setObjectName("searchDateSettingIcon");
    m_spareLabel->setFixedSize(30, 34);
    m_spareLabel->setFrameShape(QFrame::Box);
    ShowRangePicture(m_spareLabel);

    // The fields, buttons and range icon must exist before this point, since the row is filled
    // from them and OpenCalendar later places the calendar from the icon.
    QVBoxLayout* column = CreatePanelLayout("可选时间范围");
    auto* range = new QHBoxLayout();
    range->setSpacing(0);
    for (QWidget* part :
         std::initializer_list<QWidget*>{m_startButton, m_startField, m_spareLabel, m_endButton, m_endField})
        range->addWidget(part);
    range->addStretch();
    column->addLayout(range);
    FinishPanelLayout(column, true);

    // The range icon is not watched, so a press on it only reaches the panel's own filter and
    // falls to the hide check.
    for (QObject* watched : std::initializer_list<QObject*>{this, m_startButton, m_endButton, m_startField, m_endField})
        watched->installEventFilter(this);
    connect(m_calendar, &CCustomCalendarWidget::signalSetCalendarTime, this, &CDateSearchWidget::slotSetCalendarTime);
    m_calendar->hide();
}

void CDateSearchWidget::HideCalendarWidget() { m_calendar->hide(); }

// Maps the global point into the widget's own coordinates, e.g. a widget at global (100, 50)
// pressed at (110, 60) gives (10, 10), inside its 30×34 rect.
bool CDateSearchWidget::PressedOn(const QWidget* widget, const QPoint& globalPos) const
{
    return widget->rect().contains(widget->mapFromGlobal(globalPos));
}

// A press is seen again by the panel when a disabled field passes it on, so
// the place pressed decides, not the object that saw it.
bool CDateSearchWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->buttons() & Qt::LeftButton) {
            const QPoint at = press->globalPos();
            // Button and field open the same mode; returning false lets the press go on to normal
            // handling.
            if (PressedOn(m_startButton, at) || PressedOn(m_startField, at)) {
                OpenCalendar(CCustomCalendarWidget::kModeStart);
                return false;
            }
            if (PressedOn(m_endButton, at) || PressedOn(m_endField, at)) {
                OpenCalendar(CCustomCalendarWidget::kModeEnd);
                return false;
            }
            // Any other left press outside the calendar's geometry hides it, so clicking elsewhere
            // in the popup dismisses it.
            if (!m_calendar->geometry().contains(at)) m_calendar->hide();
        }
    }
    return CSearchTypeSetting::eventFilter(watched, event);
}

// Initialize runs before show so the calendar knows which end it serves; with the icon at global
// (400, 300) it opens at (272, 324).
void CDateSearchWidget::OpenCalendar(int mode)
{
    m_calendar->Initialize(mode);
    m_calendar->move(m_spareLabel->mapToGlobal(QPoint(0, 0)) + kCalendarOffset);
    m_calendar->show();
}

void CDateSearchWidget::slotSetCalendarTime(QDate date, int mode)
{
    const QString text = QString("%1.%2.%3").arg(date.year()).arg(date.month()).arg(date.day());
    if (mode != CCustomCalendarWidget::kModeStart) {
        // An end earlier than the chosen start is dropped silently: the field keeps its text, the
        // calendar stays open and nothing is emitted.
        if (m_startDate.isValid() && date < m_startDate) return;
        m_endText = text;
        m_endField->setText(text);
    } else {
        m_startText = text;
        m_startDate = date;
        m_startField->setText(text);
        update();
    }
    m_calendar->close();
    // Either half may still be empty, so a lone start pick sends its text followed by a bare "-";
    // the flag is true for end picks.
    emit signalSearchSettingReturn(m_startText + "-" + m_endText, mode != CCustomCalendarWidget::kModeStart);
}
