// The search popup's file-format panel: the history alone.
#pragma once

#include "CSearchTypeSetting.h"

class CFormatSearchWidget : public CSearchTypeSetting {
    Q_OBJECT
public:
    CFormatSearchWidget(QWidget* parent, QStringList history);
};
