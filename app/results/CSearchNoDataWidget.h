// What the search results view shows when a search matched nothing.
#pragma once

#include <QWidget>

class CSearchNoDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit CSearchNoDataWidget(QWidget* parent = nullptr);
};
