// Stands in for an empty listing: in table mode an empty, disabled table
// that looks like the result table; in icon mode nothing.
#pragma once

#include <QWidget>

class QLabel;
class QTableWidget;

class CViewTableNoDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit CViewTableNoDataWidget(QWidget* parent = nullptr);

    // Shows the empty table in table mode, hides it in icon mode.
    void Initialize(bool tableMode);
    bool TableShown() const;

private:
    QTableWidget* m_table = nullptr;
    QLabel* m_noIcons = nullptr;
};
