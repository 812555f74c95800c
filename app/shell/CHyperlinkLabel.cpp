/*
 * Builds the label's rich text from the stored text, a format and two colours. Enter and leave
 * copy the present format and hover state into the shown state and rebuild the text, so a format
 * set meanwhile appears only then. The colour setters rebuild at once, but only after something
 * has been shown.
 */
#include "CHyperlinkLabel.h"

namespace {

// Example: size 3 gives 16 pixels; 0, 5 or a negative size gives 10.
int UnderlineFreePixelSize(int size)
{
    switch (size) {
    case 1: return 12;
    case 2: return 14;
    case 3: return 16;
    case 4: return 18;
    default: return 10;
    }
}

}  // namespace

CHyperlinkLabel::CHyperlinkLabel(QWidget* parent) : QLabel(parent) {}

void CHyperlinkLabel::SetLinkText(const QString& text)
{
    m_text = text;
    ShowLinkAs(false);
}

void CHyperlinkLabel::SetSmallFontStyle() { m_format = tagLinkFormat{12, true, false}; }

void CHyperlinkLabel::SetHideUnderlineStyle(int size, bool greyNormal)
{
    // With greyNormal false, hoverColourIdle is set and the idle link also takes the hover colour;
    // with true, it keeps the link colour when idle.
    m_format = tagLinkFormat{UnderlineFreePixelSize(size), false, !greyNormal};
}

void CHyperlinkLabel::SetLinkColor(const QColor& colour)
{
    m_linkColor = colour;
    // Before anything is shown the colour is only stored, so a style sheet applied early sets no
    // text.
    if (m_linkShown) ShowLink();
}

void CHyperlinkLabel::SetHoverColor(const QColor& colour)
{
    m_hoverColor = colour;
    if (m_linkShown) ShowLink();
}

void CHyperlinkLabel::ShowLink()
{
    const tagLinkFormat& format = m_shownFormat;
    // A hovered link, or an idle one whose format has hoverColourIdle, takes m_hoverColor; only an
    // idle link without it takes m_linkColor.
    const QColor& colour = m_shownHovered || format.hoverColourIdle ? m_hoverColor : m_linkColor;
    // The href is never followed: the owner handles linkActivated.
    setText(QStringLiteral("<a style='color:%1;%2font-family:\"Microsoft YaHei\";font-size:%3px;' href='#'>%4</a>")
                .arg(colour.name(), format.underline ? QString() : QStringLiteral("text-decoration:none;"),
                     QString::number(format.pixels), m_text));
}

void CHyperlinkLabel::ShowLinkAs(bool hovered)
{
    m_shownFormat = m_format;
    m_shownHovered = hovered;
    m_linkShown = true;
    ShowLink();
}

void CHyperlinkLabel::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
    m_overrideCursor.Set(Qt::PointingHandCursor);
    ShowLinkAs(true);
}

void CHyperlinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    m_overrideCursor.Release();
    ShowLinkAs(false);
}

void CHyperlinkLabel::hideEvent(QHideEvent* event)
{
    QLabel::hideEvent(event);
    m_overrideCursor.Release();
}
