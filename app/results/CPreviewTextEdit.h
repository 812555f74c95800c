// The read-only text box of a text preview: its text stops above the bar laid
// over the preview's bottom, so the last lines can be scrolled into sight.
#pragma once

#include <QPlainTextEdit>

class CPreviewTextEdit : public QPlainTextEdit {
public:
    CPreviewTextEdit(QWidget* parent, int bottomBarHeight);
};
