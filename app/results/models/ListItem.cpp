/*
 * Guards a row's column texts by range: an out-of-range column reads as empty and a write to it is
 * dropped.
 */
#include "ListItem.h"

QString ListItem::GetText(int column) const
{
    return column >= 0 && column < kResultColumns ? m_texts[static_cast<size_t>(column)] : QString();
}

void ListItem::SetText(int column, const QString& text)
{
    if (column >= 0 && column < kResultColumns) m_texts[static_cast<size_t>(column)] = text;
}
