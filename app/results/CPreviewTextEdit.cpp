/*
 * Sets the box read-only and reserves bottomBarHeight pixels under its viewport.
 */
#include "CPreviewTextEdit.h"

CPreviewTextEdit::CPreviewTextEdit(QWidget* parent, int bottomBarHeight) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setViewportMargins(0, 0, 0, bottomBarHeight);
}
