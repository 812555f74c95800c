// The colours of a marked part of a label's rich text. A style-sheet selector
// reaches a label, never a span inside its text: the label's own rule gives
// the text its font and colour, and a part shown in another colour takes it
// from here, the one place such colours are kept.
#pragma once

#include <QString>

enum class eTextAccent {
    Figure,   // counts and percentages in a sentence: the accent blue
    Warning,  // what a tip warns of: red
};

// text in a span of the accent's colour, for a label that shows rich text.
QString Accented(const QString& text, eTextAccent accent);
