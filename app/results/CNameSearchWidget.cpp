/*
 * Builds the file-name panel from the shared panel layout, with no extra controls.
 */
#include "CNameSearchWidget.h"

CNameSearchWidget::CNameSearchWidget(QWidget* parent, QStringList history)
    : CSearchTypeSetting(parent, std::move(history))
{
    FinishPanelLayout(CreatePanelLayout(nullptr), false);
}
