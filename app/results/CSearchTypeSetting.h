// The base of the search popup's panels: its kind's search history as
// clickable chips, a clear button and the empty-history picture.
#pragma once

#include <QStringList>
#include <QWidget>

class CIconTextButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class CSearchTypeSetting : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHistoryRows = 4;
    static constexpr int kChipsPerRow = 3;

    CSearchTypeSetting(QWidget* parent, QStringList history);

    QWidget* HistoryContainer() const { return m_historyContainer; }
    QHBoxLayout* HistoryRow(int row) const { return m_rows[row]; }
    QLabel* EmptyHistoryPicture() const { return m_emptyPicture; }
    CIconTextButton* ClearButton() const { return m_clearButton; }

signals:
    void signalSearchSettingReturn(const QString& text, bool run);
    void signalRemoveGroup(int unused);

public slots:
    void slotHistoryClick(bool checked);
    void slotClearHistory(bool checked);

protected:
    // Fixes the panel's size and starts its column, under title when one is given.
    QVBoxLayout* CreatePanelLayout(const char* title);
    // Ends the column with the history title, the chips and the empty-history
    // picture; the separator line above them when asked for.
    void FinishPanelLayout(QVBoxLayout* column, bool separator);
    void InitHistoryWidget();
    void LoadHistoryWidget();

    CIconTextButton* m_clearButton = nullptr;
    QLabel* m_separatorLine = nullptr;
    QLabel* m_emptyPicture = nullptr;
    QLabel* m_spareLabel = nullptr;
    QLabel* m_historyTitle = nullptr;
    QHBoxLayout* m_rows[kHistoryRows] = {};
    QWidget* m_historyContainer = nullptr;
    QVBoxLayout* m_historyLayout = nullptr;
    QStringList m_history;
};
