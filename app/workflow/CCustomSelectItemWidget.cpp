/*
 * Lays out a common-area tile and handles its clicks. The tile shows a check mark, an icon and a
 * title, and the custom location adds an elided path line under the title. Presses and
 * double-clicks inside the tile are consumed. A single press on the custom tile first asks for a
 * folder and counts as a click only when the choice changes something, while a double-click
 * selects without asking.
 */
#include "CCustomSelectItemWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "FolderChooser.h"
#include "ShellWidgetSupport.h"

namespace {

// The path label's fixed width, and also the pixel width the chosen path is elided to, so the text
// fits the label.
constexpr int kPathWidth = 170;

}  // namespace

CCustomSelectItemWidget::CCustomSelectItemWidget(QWidget* parent, const CustomItemInfo& info)
    : CSelectItemWidget(parent, info.areaType, info.title, -1, QString(), QString()),
      m_title(info.title),
      m_areaType(info.areaType)
{
    setFixedSize(240, 80);
    m_iconLabel->setPixmap(QPixmap(info.icon));
    auto* titleLabel = new QLabel(this);
    titleLabel->setTextFormat(Qt::RichText);
    // The title is HTML-escaped because the label renders rich text.
    titleLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:16px; color:#1A1A1A;'>%1")
                            .arg(info.title.toHtmlEscaped()));
    auto* column = new QVBoxLayout;
    column->addStretch();
    column->addWidget(titleLabel);
    if (m_areaType == kCustomTile) {
        m_pathLabel = new QLabel(this);
        m_pathLabel->setObjectName("customSelectItemPathLabel");
        m_pathLabel->setFixedWidth(kPathWidth);
        m_pathLabel->setTextFormat(Qt::PlainText);
        column->addWidget(m_pathLabel);
    }
    column->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->addWidget(m_checkLabel);
    row->addWidget(m_iconLabel);
    row->addLayout(column, 1);
}

bool CCustomSelectItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // Other events, and clicks outside the tile, go on to normal handling.
    if ((!press && !doubleClick) || !IsClickInside(event)) return QWidget::eventFilter(watched, event);
    // A double-click never opens the folder dialog. A press selects only when SelectCustomPath
    // reports a change. Either way the event is eaten.
    if (doubleClick || SelectCustomPath()) HandleClick(doubleClick);
    return true;
}

bool CCustomSelectItemWidget::SelectCustomPath()
{
    if (m_areaType != kCustomTile || !m_pathLabel) return true;
    QString answer = ChooseFolder(this, m_title, QString());
    // Backslashes become slashes, so the stored path and later comparisons use one separator.
    answer.replace('\\', '/');
    if (answer.isEmpty()) return false;
    // Choosing the same folder again on a checked tile changes nothing. On an unchecked tile it
    // still selects the tile.
    if (answer == m_chosenPath && m_checked) return false;
    m_pathLabel->setText(m_pathLabel->fontMetrics().elidedText(answer, Qt::ElideRight, kPathWidth));
    m_pathLabel->setToolTip(answer);
    // The change signal fires only for a new folder, so rebinding happens once per real change.
    if (answer != m_chosenPath) {
        m_chosenPath = answer;
        emit signalCustomAreaChange(this);
    }
    return true;
}
