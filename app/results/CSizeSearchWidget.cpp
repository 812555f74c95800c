/*
 * Builds the file-size panel: five preset buttons, three on the first row and two on the second,
 * sit above the history section built by the base class. A click finds the preset from the
 * sender's object name, and InitFileSizeSelect then checks that preset alone and emits its text
 * with run set. Initialize checks the preset that matches the text it is given.
 */
#include "CSizeSearchWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "CFileSearchSelectButton.h"

namespace {

// Pairs each preset's shown text with the object name used to tell which button was clicked.
struct tagSizePreset {
    const char* text;
    const char* objectName;
};

// clang-format off
const tagSizePreset kPresets[CSizeSearchWidget::kPresetCount] = {
    {"0-100KB", "KBSizeLabel"},       {"100KB-10MB", "MBSizeLabel"}, {"10MB-100MB", "MBLargeSizeLabel"},
    {"100MB-1GB", "GBSizeLabel"},     {"大于1GB", "GBLargeSizeLabel"},
};
// clang-format on
constexpr int kLargestPreset = CSizeSearchWidget::kPresetCount - 1;

}  // namespace

CSizeSearchWidget::CSizeSearchWidget(QWidget* parent, QStringList history)
    : CSearchTypeSetting(parent, std::move(history))
{
    for (const tagSizePreset& preset : kPresets) {
        auto* chip = new CFileSearchSelectButton(this, true);
        chip->setText(QString::fromUtf8(preset.text));
        chip->setObjectName(preset.objectName);
        chip->setFixedSize(100, 34);
        connect(chip, &QPushButton::clicked, this, &CSizeSearchWidget::slotFileSizeSelect);
        m_presets.push_back(chip);
    }
    QVBoxLayout* column = CreatePanelLayout("可选文件大小");
    auto* firstRow = new QHBoxLayout();
    for (int i = 0; i < 3; ++i) firstRow->addWidget(m_presets[i]);
    auto* secondRow = new QHBoxLayout();
    secondRow->addSpacing(2);
    secondRow->addWidget(m_presets[3]);
    secondRow->addSpacing(2);
    secondRow->addWidget(m_presets[4]);
    secondRow->addStretch();
    column->addLayout(firstRow);
    column->addLayout(secondRow);
    FinishPanelLayout(column, true);
}

void CSizeSearchWidget::Initialize(const QString& text)
{
    int index = kLargestPreset;
    // Only the first four presets are compared, so text that matches none of them falls to the
    // last one: "10MB-100MB" gives 2, and "abc" gives 4.
    for (int i = 0; i < kLargestPreset; ++i)
        if (text == QString::fromUtf8(kPresets[i].text)) index = i;
    m_presets[index]->SetCheckState(true, true);
}

void CSizeSearchWidget::InitFileSizeSelect(int index)
{
    // An out-of-range index is ignored and nothing is emitted.
    if (index < 0 || index >= kPresetCount) return;
    for (CFileSearchSelectButton* chip : m_presets) chip->SetCheckState(false, false);
    m_presets[index]->SetCheckState(true, true);
    emit signalSearchSettingReturn(QString::fromUtf8(kPresets[index].text), true);
}

void CSizeSearchWidget::slotFileSizeSelect(bool)
{
    // With no sender, as in a direct call, the name is empty and matches no preset.
    const QString name = sender() ? sender()->objectName() : QString();
    for (int i = 0; i < kPresetCount; ++i)
        if (name == QString::fromLatin1(kPresets[i].objectName)) InitFileSizeSelect(i);
}
