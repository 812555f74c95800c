// A month calendar shown as a frameless window of its own for picking a start
// or an end date; it reports the picked date with the side its owner chose.
// Closed without a pick (Escape, or its owner on a click elsewhere) it drops
// the day clicked meanwhile, so it reopens on the date it showed.
#pragma once

#include <QCalendarWidget>
#include <QDate>

class QLabel;
class QPushButton;

class CCustomCalendarWidget : public QCalendarWidget {
    Q_OBJECT
public:
    enum eMode : int { kModeStart = 0, kModeEnd = 1 };

    explicit CCustomCalendarWidget(QWidget* parent);

    void Initialize(int mode) { m_mode = mode; }

signals:
    void signalSetCalendarTime(const QDate& date, int mode);

public slots:
    void slotDataLabelTimeText(int year, int month);
    void slotDateButtonClicked();
    // The OK button confirms the day selected by a single click.
    void slotTodayClicked(bool checked);
    // A double click on a day, or Enter.
    void slotDateSectionClicked(const QDate& date);

protected:
    void paintCell(QPainter* painter, const QRect& rect, const QDate& date) const override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTopBar();
    void BuildBottomBar();
    QPushButton* MakeNavigationButton(const char* objectName);
    // Reports a pick; the owner closes the calendar when it takes the date.
    void Pick(const QDate& date);

    QPushButton* m_previousYearButton = nullptr;
    QPushButton* m_previousMonthButton = nullptr;
    QPushButton* m_nextYearButton = nullptr;
    QPushButton* m_nextMonthButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QLabel* m_monthLabel = nullptr;
    int m_mode = kModeStart;
    QDate m_openedDate;
    bool m_picking = false;
};
