/*
 * Builds the file-format panel from the shared panel layout, with no extra controls.
 */
#include "CFormatSearchWidget.h"

CFormatSearchWidget::CFormatSearchWidget(QWidget* parent, QStringList history)
    : CSearchTypeSetting(parent, std::move(history))
{
    FinishPanelLayout(CreatePanelLayout(nullptr), false);
}
