/*
 * Draws a date-picker popup on top of QCalendarWidget. The stock navigation bar is hidden and
 * replaced by a top bar of year and month buttons around a month label, plus a bottom bar with an
 * OK button. Selected days, today, out-of-range days and days of neighbouring months are painted
 * by hand. A pick, made by double click, Enter or OK, goes through Pick, which raises m_picking
 * while the signal runs. showEvent records the date shown on opening, and hideEvent puts it back
 * when the popup closes without a pick.
 */
#include "CCustomCalendarWidget.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

// The white panel is drawn this far inside the widget on every side, leaving room for the drop
// shadow; BuildBottomBar gives the layout the same margins so the bars and grid sit inside the
// panel.
constexpr int kShadowMargin = 10;
constexpr int kBarHeight = 30;
const QColor kSelectedFill(0, 145, 255);
const QColor kTodayColour(0, 161, 255);
const QColor kOutOfRangeFill(249, 249, 249);
const QColor kOutOfRangeText(220, 220, 220);
// Day names and the days of the neighbouring months.
const QColor kLightText(160, 160, 160);

QWidget* MakeBar(QWidget* parent, int spacing)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName("CalendarDateWidget");
    bar->setFixedHeight(kBarHeight);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(spacing);
    return bar;
}

// The filled cell band, inset 3 pixels from the cell's top and bottom.
QRectF CellBand(const QRect& rect) { return QRectF(rect.x(), rect.y() + 3, rect.width(), rect.height() - 6); }

}  // namespace

CCustomCalendarWidget::CCustomCalendarWidget(QWidget* parent) : QCalendarWidget(parent)
{
    setFixedSize(290, 275);
    // A translucent background lets the corners outside the rounded panel and the shadow band show
    // through, since paintEvent fills only the inset rounded rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    // A popup: a press anywhere outside closes it, and it keeps the keyboard
    // while open, so Escape closes it too.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(16);
    setGraphicsEffect(shadow);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setLocale(QLocale(QLocale::Chinese));
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // A weekday format is merged into the day names and every day of its
    // column alike: it sets no colour of text, the day names take theirs
    // from the header format and the neighbouring months' days from paintCell.
    QTextCharFormat format;
    format.setBackground(Qt::white);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(day), format);
    format.setForeground(kLightText);
    setHeaderTextFormat(format);

    BuildTopBar();
    BuildBottomBar();
    // The month label follows every page turn. The constructor sets it once by hand because the
    // first page already shows the current month, so selecting today need not emit a page change.
    connect(this, &QCalendarWidget::currentPageChanged, this, &CCustomCalendarWidget::slotDataLabelTimeText);
    connect(this, &QCalendarWidget::activated, this, &CCustomCalendarWidget::slotDateSectionClicked);
    setSelectedDate(QDate::currentDate());
    slotDataLabelTimeText(selectedDate().year(), selectedDate().month());
}

QPushButton* CCustomCalendarWidget::MakeNavigationButton(const char* objectName)
{
    auto* button = new QPushButton(this);
    button->setObjectName(objectName);
    button->setFixedSize(20, 20);
    // All four buttons share one slot, which tells them apart by sender().
    connect(button, &QPushButton::clicked, this, &CCustomCalendarWidget::slotDateButtonClicked);
    return button;
}

void CCustomCalendarWidget::BuildTopBar()
{
    m_previousYearButton = MakeNavigationButton("CalendarLeftYearBtn");
    m_previousMonthButton = MakeNavigationButton("CalendarLeftMonthBtn");
    m_nextMonthButton = MakeNavigationButton("CalendarRightMonthBtn");
    m_nextYearButton = MakeNavigationButton("CalendarRightYearBtn");
    m_monthLabel = new QLabel(this);
    m_monthLabel->setObjectName("CalendarDataLabel");
    QWidget* bar = MakeBar(this, 2);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addWidget(m_previousYearButton);
    row->addWidget(m_previousMonthButton);
    row->addStretch();
    row->addWidget(m_monthLabel);
    row->addStretch();
    row->addWidget(m_nextMonthButton);
    row->addWidget(m_nextYearButton);
    // Index 0 puts the bar above the calendar's own grid; the cast assumes QCalendarWidget's
    // layout is a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
}

void CCustomCalendarWidget::BuildBottomBar()
{
    m_okButton = new QPushButton(QStringLiteral("确定"), this);
    m_okButton->setObjectName("CalendarTodayBtn");
    m_okButton->setFixedSize(35, 18);
    connect(m_okButton, &QPushButton::clicked, this, &CCustomCalendarWidget::slotTodayClicked);
    QWidget* bar = MakeBar(this, 4);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addStretch();
    row->addWidget(m_okButton);
    row->addStretch();
    layout()->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    layout()->addWidget(bar);
}

void CCustomCalendarWidget::slotDataLabelTimeText(int year, int month)
{
    // Year and month are written as plain numbers without padding, so month 3 shows as 3, not 03.
    m_monthLabel->setText(QStringLiteral("%1年%2月").arg(year).arg(month));
}

void CCustomCalendarWidget::slotDateButtonClicked()
{
    const QObject* button = sender();
    if (button == m_previousYearButton)
        showPreviousYear();
    else if (button == m_previousMonthButton)
        showPreviousMonth();
    else if (button == m_nextYearButton)
        showNextYear();
    else if (button == m_nextMonthButton)
        showNextMonth();
}

// OK confirms selectedDate(), which a single click has already moved; despite the slot's name it
// does not jump to today.
void CCustomCalendarWidget::slotTodayClicked(bool) { Pick(selectedDate()); }

void CCustomCalendarWidget::slotDateSectionClicked(const QDate& date) { Pick(date); }

void CCustomCalendarWidget::Pick(const QDate& date)
{
    // m_picking is true only while the signal runs. If the owner hides the popup inside that call,
    // hideEvent sees the flag and keeps the picked date instead of restoring the opened one.
    m_picking = true;
    emit signalSetCalendarTime(date, m_mode);
    m_picking = false;
}

void CCustomCalendarWidget::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    const bool selected = date == selectedDate();
    const bool today = date == QDate::currentDate();
    const bool outOfRange = date < minimumDate() || date > maximumDate();
    const bool neighbour = date.month() != monthShown() || date.year() != yearShown();
    // Ordinary days of the shown month use the stock painting, which takes the white weekday
    // format set in the constructor.
    if (!selected && !today && !outOfRange && !neighbour) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor textColour = Qt::white;
    // The checks run in this order, so a selected day is drawn as selected even when it is also
    // today or lies in a neighbouring month. Today gets a blue outline: the band is filled blue,
    // then again in white 1 pixel inside it.
    if (selected) {
        painter->setBrush(kSelectedFill);
        painter->drawRoundedRect(CellBand(rect), 3, 3);
    } else if (today) {
        painter->setBrush(kTodayColour);
        painter->drawRoundedRect(CellBand(rect), 3, 3);
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(CellBand(rect).adjusted(1, 1, -1, -1), 2, 2);
        textColour = kTodayColour;
    } else if (outOfRange) {
        painter->fillRect(CellBand(rect), kOutOfRangeFill);
        textColour = kOutOfRangeText;
    } else {
        // A neighbouring month's day fills the whole cell, not the inset band, in white with grey
        // text.
        painter->fillRect(rect, Qt::white);
        textColour = kLightText;
    }
    painter->setPen(textColour);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

void CCustomCalendarWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The panel is filled before the base paints, so the grid and bars are drawn on top of the
    // white rounded rectangle (radius 4).
    panel.addRoundedRect(QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin), 4, 4);
    painter.fillPath(panel, Qt::white);
    QCalendarWidget::paintEvent(event);
}

void CCustomCalendarWidget::showEvent(QShowEvent* event)
{
    QCalendarWidget::showEvent(event);
    // Recorded after the base show, so hideEvent can undo any single click made while the popup
    // was open.
    m_openedDate = selectedDate();
    m_okButton->update();
}

void CCustomCalendarWidget::hideEvent(QHideEvent* event)
{
    QCalendarWidget::hideEvent(event);
    // Only a differing date is set back, so the page turned to stays.
    if (!m_picking && m_openedDate.isValid() && selectedDate() != m_openedDate) setSelectedDate(m_openedDate);
}

void CCustomCalendarWidget::keyPressEvent(QKeyEvent* event)
{
    // QKeySequence::Cancel is Escape on the usual platforms; hiding here runs hideEvent, which
    // restores the opened date.
    if (event->matches(QKeySequence::Cancel)) {
        hide();
        return;
    }
    QCalendarWidget::keyPressEvent(event);
}
