// One row of the engine-filled list: the engine's row record, a text for
// each result column, the image index and the check state drawn for the user.
#pragma once

#include <QString>

#include <array>

#include "ResultColumns.h"

class ListItem {
public:
    ListItem(void* record, int image) : m_record(record), m_image(image) {}

    int GetShownCheck() const { return m_shownCheck; }
    void SetShownCheck(int state) { m_shownCheck = state; }
    void* GetRecord() const { return m_record; }
    void SetRecord(void* record) { m_record = record; }
    int GetImage() const { return m_image; }
    // Empty for a column outside the column table.
    QString GetText(int column) const;
    // Ignored for a column outside the column table.
    void SetText(int column, const QString& text);

private:
    int m_shownCheck = 0;
    void* m_record;  // the engine's, never freed here
    int m_image;
    std::array<QString, kResultColumns> m_texts;
};
