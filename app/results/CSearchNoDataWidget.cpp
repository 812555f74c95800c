/*
 * Shows one centred tip, styled through its object name: nothing matched, some deleted files have
 * lost their names, so browse by file type.
 */
#include "CSearchNoDataWidget.h"

#include <QLabel>
#include <QVBoxLayout>

CSearchNoDataWidget::CSearchNoDataWidget(QWidget* parent) : QWidget(parent)
{
    auto* label = new QLabel(
        QStringLiteral("搜索结果中无匹配文件，部分文件删除后存在文件名丢失情况，建议按照文件类型依次查看"), this);
    label->setObjectName("searchNoDataTipsLabel");
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label, 0, Qt::AlignCenter);
}
