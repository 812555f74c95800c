#include "CFormatSearchWidget.h"

#include <QVBoxLayout>

CFormatSearchWidget::CFormatSearchWidget(QWidget* parent, QStringList history)
    : CSearchTypeSetting(parent, std::move(history))
{
    setFixedSize(360, 320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    AddHistoryParts(column);
    column->addStretch();
}
