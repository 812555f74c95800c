/*
 * Builds the fixed-size frame that the question dialogs share. The icon sits to the left of a
 * column that holds the question, the subclass's choice layout and a right-aligned OK button. The
 * OK click goes to the pure virtual slotSetFileSystem, so each subclass decides how the chosen
 * answer ends the dialog.
 */
#include "CModeQuestionDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

CModeQuestionDialog::CModeQuestionDialog(QWidget* parent, const QString& question)
    : CPopupDialog(parent, true, true, true), m_choiceLayout(new QVBoxLayout)
{
    setFixedSize(420, 210);
    SetTitleLabelFixedHeight(28);
    SetTitleLabelText(ShellProductName());

    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(ShellResourcePath("/Resources/common_icon_system.png")));
    auto* text = new QLabel(this);
    // The question is inserted into rich text, so any markup in it is interpreted.
    text->setText(
        QString("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#1A1A1A;'>%1").arg(question));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName("commonBtn");
    ok->setFixedSize(76, 24);
    connect(ok, &QPushButton::clicked, this, &CModeQuestionDialog::slotSetFileSystem);

    auto* column = new QVBoxLayout;
    column->addWidget(text);
    column->addLayout(m_choiceLayout);
    column->addWidget(ok, 0, Qt::AlignRight);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(column, 1);
    m_contentLayout->setContentsMargins(30, 10, 20, 20);
    m_contentLayout->addLayout(row);
}
