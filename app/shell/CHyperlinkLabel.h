// A label that shows its text as a link, coloured and with the pointing-hand
// cursor while hovered. The owner decides what a click opens (linkActivated).
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "CPairedOverrideCursor.h"

class CHyperlinkLabel : public QLabel {
    Q_OBJECT
    // The link's colours, idle and hovered. A selector cannot reach the link
    // inside the rich text, so the style sheet gives them as properties
    // (qproperty-linkColor, qproperty-hoverColor).
    Q_PROPERTY(QColor linkColor READ LinkColor WRITE SetLinkColor)
    Q_PROPERTY(QColor hoverColor READ HoverColor WRITE SetHoverColor)
public:
    explicit CHyperlinkLabel(QWidget* parent);

    // Stores the link text and shows it in the normal format.
    void SetLinkText(const QString& text);
    // 12-pixel formats; the shown text changes at the next enter or leave.
    void SetSmallFontStyle();
    // Underline-free formats of 12, 14, 16 or 18 pixels for size 1 to 4,
    // 10 for any other; the link colour or the hover colour when not hovered.
    void SetHideUnderlineStyle(int size, bool greyNormal);

    QColor LinkColor() const { return m_linkColor; }
    void SetLinkColor(const QColor& colour);
    QColor HoverColor() const { return m_hoverColor; }
    void SetHoverColor(const QColor& colour);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A format: everything the link shows but its text and colours.
    struct tagLinkFormat {
        int pixels = 14;
        bool underline = true;
        bool hoverColourIdle = false;  // idle in the hover colour too
    };
    // Shows the text in the format and state last taken, in the present
    // colours; a colour the style sheet gives later shows at once.
    void ShowLink();
    // Takes the present format for the state and shows it.
    void ShowLinkAs(bool hovered);

    tagLinkFormat m_format;
    tagLinkFormat m_shownFormat;
    bool m_shownHovered = false;
    bool m_linkShown = false;  // no text is shown before the first SetLinkText, enter or leave
    QColor m_linkColor;
    QColor m_hoverColor;
    QString m_text;
    // Popped on hide too: a link whose click replaces the page is hidden
    // or deleted without a leave.
    CPairedOverrideCursor m_overrideCursor;
};
