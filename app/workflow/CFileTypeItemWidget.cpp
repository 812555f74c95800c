/*
 * Lays out a check box, an icon and two text labels in a row. The widget filters its own mouse
 * presses so that a press anywhere on the row toggles the box. Every toggle the user makes, on the
 * box or on the row, is reported through signalCheckStateChange with the row's mask value, while
 * SetChecked changes the box silently.
 */
#include "CFileTypeItemWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

CFileTypeItemWidget::CFileTypeItemWidget(QWidget* parent, const FileTypeInfo& info)
    : QWidget(parent), m_fileType(info.fileType)
{
    setFixedSize(240, 80);
    m_checkBox = new QCheckBox(this);
    m_checkBox->setObjectName("file_type_check");
    connect(m_checkBox, &QCheckBox::clicked, this, &CFileTypeItemWidget::slotCheckBoxClicked);
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(ShellResourcePath(info.iconPath.toUtf8().constData())));
    auto* name = new QLabel(info.name, this);
    name->setObjectName("fileTypeName");
    auto* examples = new QLabel(info.examples, this);
    examples->setObjectName("fileTypeExamples");

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 5, 0, 5);
    texts->addWidget(name);
    texts->addWidget(examples);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_checkBox);
    layout->addWidget(icon);
    layout->addLayout(texts);
    layout->addStretch();
    // Watching its own events lets presses that the labels pass up to the row reach eventFilter.
    installEventFilter(this);
}

bool CFileTypeItemWidget::IsChecked() const { return m_checkBox->isChecked(); }

// setCheckState does not emit clicked, so no signalCheckStateChange follows.
void CFileTypeItemWidget::SetChecked(bool checked) { m_checkBox->setCheckState(checked ? Qt::Checked : Qt::Unchecked); }

bool CFileTypeItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || event->type() != QEvent::MouseButtonPress) return QWidget::eventFilter(watched, event);
    // Presses on the icon and texts arrive here; the box takes its own.
    const auto* press = static_cast<QMouseEvent*>(event);
    // The press is mapped into the parent's coordinates because geometry() is expressed in them.
    if (geometry().contains(mapToParent(press->pos()))) {
        m_checkBox->setChecked(!m_checkBox->isChecked());
        emit signalCheckStateChange(m_fileType);
    }
    // Every press on the row is consumed here, whether or not it toggled the box.
    return true;
}

void CFileTypeItemWidget::slotCheckBoxClicked(bool) { emit signalCheckStateChange(m_fileType); }
