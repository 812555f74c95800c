// The search popup's file-size panel: five preset ranges above the history.
#pragma once

#include <vector>

#include "CSearchTypeSetting.h"

class CFileSearchSelectButton;

class CSizeSearchWidget : public CSearchTypeSetting {
    Q_OBJECT
public:
    static constexpr int kPresetCount = 5;

    CSizeSearchWidget(QWidget* parent, QStringList history);

    // Checks the preset the box's text names; any other text checks "大于1GB".
    void Initialize(const QString& text);
    // Checks preset index alone and reports its text with a search.
    void InitFileSizeSelect(int index);
    CFileSearchSelectButton* Preset(int index) const { return m_presets[index]; }

public slots:
    void slotFileSizeSelect(bool checked);

private:
    std::vector<CFileSearchSelectButton*> m_presets;
};
