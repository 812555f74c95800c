#include "CHyperlinkLabel.h"

namespace {

// The href is never followed: the owner handles linkActivated.
const char kHover14[] = "<a style='color:#178EF0;font-family:\"Microsoft YaHei\";font-size:14px;' href='#'>%1</a>";
const char kNormal14[] = "<a style='color:#666666;font-family:\"Microsoft YaHei\";font-size:14px;' href='#'>%1</a>";
const char kHover12[] = "<a style='color:#178EF0;font-family:\"Microsoft YaHei\";font-size:12px;' href='#'>%1</a>";
const char kNormal12[] = "<a style='color:#666666;font-family:\"Microsoft YaHei\";font-size:12px;' href='#'>%1</a>";
// %1 takes the pixel size when the format is chosen, %2 the text.
const char kHoverPlain[] =
    "<a style='color:#178EF0;text-decoration:none;font-family:\"Microsoft YaHei\";font-size:%1px;' href='#'>%2</a>";
const char kNormalPlainGrey[] =
    "<a style='color:#666666;text-decoration:none;font-family:\"Microsoft YaHei\";font-size:%1px;' href='#'>%2</a>";
const char kNormalPlainBlue[] =
    "<a style='color:#178EF0;text-decoration:none;font-family:\"Microsoft YaHei\";font-size:%1px;' href='#'>%2</a>";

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

CHyperlinkLabel::CHyperlinkLabel(QWidget* parent)
    : QLabel(parent), m_hoverFormat(kHover14), m_normalFormat(kNormal14)
{
}

void CHyperlinkLabel::SetLinkText(const QString& text)
{
    m_text = text;
    setText(m_normalFormat.arg(m_text));
}

void CHyperlinkLabel::SetSmallFontStyle()
{
    m_hoverFormat = kHover12;
    m_normalFormat = kNormal12;
}

void CHyperlinkLabel::SetHideUnderlineStyle(int size, bool greyNormal)
{
    const int pixels = UnderlineFreePixelSize(size);
    m_hoverFormat = QString(kHoverPlain).arg(pixels);
    m_normalFormat = QString(greyNormal ? kNormalPlainGrey : kNormalPlainBlue).arg(pixels);
}

void CHyperlinkLabel::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
    m_overrideCursor.Set(Qt::PointingHandCursor);
    setText(m_hoverFormat.arg(m_text));
}

void CHyperlinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    m_overrideCursor.Release();
    setText(m_normalFormat.arg(m_text));
}

void CHyperlinkLabel::hideEvent(QHideEvent* event)
{
    QLabel::hideEvent(event);
    m_overrideCursor.Release();
}
