// The bar under a result list: the select-all box with its label, and the
// icon-mode and list-mode buttons, the list mode current.
#pragma once

#include <QString>

class CIconTextButton;
class QCheckBox;
class QHBoxLayout;
class QWidget;

struct tagListModeBar {
    QHBoxLayout* layout = nullptr;
    QCheckBox* allCheck = nullptr;
    CIconTextButton* iconModeBtn = nullptr;
    CIconTextButton* listModeBtn = nullptr;
};

tagListModeBar BuildListModeBar(QWidget* parent, const QString& allText);
