/*
 * Builds one search-history panel. The constructor makes the clear button, the separator, the
 * empty-history picture, the title and a chip container. A subclass then calls CreatePanelLayout,
 * adds its own controls and calls FinishPanelLayout, which fills four rows with one chip per
 * history entry. Clicking a chip emits signalSearchSettingReturn with its text and run set.
 * Clearing emits signalRemoveGroup and swaps the chips for the empty picture.
 */
#include "CSearchTypeSetting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "CIconTextButton.h"
#include "ShellWidgetSupport.h"

namespace {

constexpr int kPanelWidth = 360;
// The panel's content keeps clear of the popup's sides.
constexpr int kPanelSideMargin = 15;
constexpr int kChipHeight = 25;
constexpr int kChipMaxWidth = 100;
// Text wider than kChipMaxTextWidth gets a chip capped at kChipMaxWidth; shorter text gets
// kChipPadding added, so 50 px of text makes a 90 px chip and 80 px makes a 100 px chip.
constexpr int kChipMaxTextWidth = 70;
constexpr int kChipPadding = 40;
const char kChipStyle[] =
    "QPushButton{background:#F2F2F2;border:none;border-radius:12px;color:#808080;font-size:12px;padding:0 8px;}"
    "QPushButton:hover{color:#178EF0;}";

}  // namespace

CSearchTypeSetting::CSearchTypeSetting(QWidget* parent, QStringList history)
    : QWidget(parent), m_history(std::move(history))
{
    m_clearButton = new CIconTextButton(this, ICON_TEXT_PLAIN, QStringLiteral("清空记录"),
                                        ShellResourcePath("/Resources/search_icon_dele_nor.png"),
                                        ShellResourcePath("/Resources/search_icon_dele_hover.png"));
    m_clearButton->setFixedWidth(90);
    connect(m_clearButton, &QPushButton::clicked, this, &CSearchTypeSetting::slotClearHistory);
    m_separatorLine = new QLabel(this);
    m_separatorLine->setObjectName("searchSeparateLine");
    // The line is 360 less 15 on each side, so it spans the column's 330 px of content width.
    m_separatorLine->setFixedSize(kPanelWidth - 2 * kPanelSideMargin, 1);
    m_separatorLine->hide();
    m_emptyPicture = new QLabel(this);
    m_emptyPicture->setPixmap(QPixmap(ShellResourcePath("/Resources/Group.png")));
    m_emptyPicture->hide();
    m_historyTitle = new QLabel(QStringLiteral("历史搜索"), this);
    m_historyTitle->setObjectName("searchHistoryTips");
    m_historyContainer = new QWidget(this);
    m_historyLayout = new QVBoxLayout(m_historyContainer);
    m_historyLayout->setContentsMargins(0, 0, 0, 0);
    m_historyLayout->setSpacing(8);
}

QVBoxLayout* CSearchTypeSetting::CreatePanelLayout(const char* title)
{
    setFixedSize(kPanelWidth, 320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPanelSideMargin, 10, kPanelSideMargin, 0);
    if (title != nullptr) {
        auto* label = new QLabel(QString::fromUtf8(title), this);
        label->setObjectName("searchFileSizeTips");
        column->addWidget(label);
    }
    return column;
}

void CSearchTypeSetting::FinishPanelLayout(QVBoxLayout* column, bool separator)
{
    if (separator) {
        column->addWidget(m_separatorLine);
        m_separatorLine->show();
    }
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(m_historyTitle);
    titleRow->addStretch();
    titleRow->addWidget(m_clearButton);
    // The button is hidden here and shown again once the chips are built; the visibility that
    // lasts is set below from whether the history is empty.
    m_clearButton->hide();
    column->addLayout(titleRow);
    column->addWidget(m_historyContainer);
    InitHistoryWidget();
    m_clearButton->show();
    m_historyContainer->show();
    column->addWidget(m_emptyPicture, 0, Qt::AlignCenter);
    // An empty history shows only the picture; otherwise the clear button and the chips show and
    // the picture stays hidden.
    const bool empty = m_history.isEmpty();
    m_emptyPicture->setVisible(empty);
    m_clearButton->setVisible(!empty);
    m_historyContainer->setVisible(!empty);
    column->addStretch();
}

void CSearchTypeSetting::InitHistoryWidget()
{
    // The four empty rows are made first so that LoadHistoryWidget can address them by index.
    for (QHBoxLayout*& row : m_rows) {
        row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_historyLayout->addLayout(row);
    }
    LoadHistoryWidget();
}

void CSearchTypeSetting::LoadHistoryWidget()
{
    // Measured in the font the style sheet gives the panel.
    ensurePolished();
    for (int i = 0; i < m_history.size(); ++i) {
        const int width = fontMetrics().horizontalAdvance(m_history[i]);
        auto* chip = new QPushButton(m_history[i], m_historyContainer);
        chip->setFixedHeight(kChipHeight);
        chip->setStyleSheet(kChipStyle);
        chip->setFixedWidth(width > kChipMaxTextWidth ? kChipMaxWidth : width + kChipPadding);
        connect(chip, &QPushButton::clicked, this, &CSearchTypeSetting::slotHistoryClick);
        // Three chips go in each row and the index is clamped to the last row: entries 0–2 go to
        // row 0, 3–5 to row 1 and 6–8 to row 2, and every entry from the tenth on joins row 3.
        QHBoxLayout* row = m_rows[std::min(i / kChipsPerRow, kHistoryRows - 1)];
        row->addWidget(chip);
        row->addSpacing(5);
    }
    // The trailing stretch keeps each row's chips packed to the left.
    for (QHBoxLayout* row : m_rows) row->addStretch();
}

void CSearchTypeSetting::slotHistoryClick(bool)
{
    if (auto* chip = qobject_cast<QPushButton*>(sender())) emit signalSearchSettingReturn(chip->text(), true);
}

void CSearchTypeSetting::slotClearHistory(bool)
{
    // This panel's m_history is not changed here; the signal goes out and the chips are hidden,
    // not deleted.
    emit signalRemoveGroup(0);
    m_historyContainer->hide();
    m_clearButton->hide();
    m_emptyPicture->show();
}
