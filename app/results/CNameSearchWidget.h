// The search popup's file-name panel: the history alone.
#pragma once

#include "CSearchTypeSetting.h"

class CNameSearchWidget : public CSearchTypeSetting {
    Q_OBJECT
public:
    CNameSearchWidget(QWidget* parent, QStringList history);
};
