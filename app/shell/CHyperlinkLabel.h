// A label that shows its text as a link, coloured and with the pointing-hand
// cursor while hovered. The owner decides what a click opens (linkActivated).
#pragma once

#include <QLabel>
#include <QString>

#include "CPairedOverrideCursor.h"

class CHyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit CHyperlinkLabel(QWidget* parent);

    // Stores the link text and shows it in the normal format.
    void SetLinkText(const QString& text);
    // 12-pixel formats; the shown text changes at the next enter or leave.
    void SetSmallFontStyle();
    // Underline-free formats of 12, 14, 16 or 18 pixels for size 1 to 4,
    // 10 for any other; grey or blue when not hovered.
    void SetHideUnderlineStyle(int size, bool greyNormal);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_hoverFormat;
    QString m_normalFormat;
    QString m_text;
    // Popped on hide too: a link whose click replaces the page is hidden
    // or deleted without a leave.
    CPairedOverrideCursor m_overrideCursor;
};
