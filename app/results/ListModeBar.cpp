/*
 * Builds the row under a result list: the select-all box and its label on the left, a stretch,
 * then the icon-mode and list-mode buttons, each 120 by 36. The widgets take parent as owner, but
 * the returned layout has no parent until the caller installs it somewhere.
 */
#include "ListModeBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include "CIconTextButton.h"
#include "ShellWidgetSupport.h"

tagListModeBar BuildListModeBar(QWidget* parent, const QString& allText)
{
    tagListModeBar bar;
    bar.layout = new QHBoxLayout;
    bar.layout->setContentsMargins(14, 0, 14, 0);
    bar.allCheck = new QCheckBox(parent);
    auto* allLabel = new QLabel(allText, parent);
    allLabel->setObjectName("allCheckLabel");
    bar.iconModeBtn = new CIconTextButton(parent, ICON_TEXT_PLAIN, QStringLiteral("预览模式"),
                                          ShellResourcePath("/Resources/common_icon_photo_normal.png"),
                                          ShellResourcePath("/Resources/common_icon_photo_hover.png"));
    bar.iconModeBtn->setFixedSize(120, 36);
    bar.listModeBtn = new CIconTextButton(parent, ICON_TEXT_PLAIN, QStringLiteral("列表模式"),
                                          ShellResourcePath("/Resources/common_icon_list_normal.png"),
                                          ShellResourcePath("/Resources/common_icon_list__hover.png"));
    bar.listModeBtn->setFixedSize(120, 36);
    // List mode is marked current from the start; nothing here links the two buttons, so switching
    // them is left to whoever holds the bar.
    bar.listModeBtn->SetButtonCurrentShow(true);
    bar.layout->addWidget(bar.allCheck);
    bar.layout->addWidget(allLabel);
    bar.layout->addStretch();
    bar.layout->addWidget(bar.iconModeBtn);
    bar.layout->addWidget(bar.listModeBtn);
    return bar;
}
