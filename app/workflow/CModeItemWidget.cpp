/*
 * Draws one mode tile as a rounded rectangle under a soft drop shadow, with an icon, a title and a
 * hidden description stacked in a vertical layout. Entering the tile swaps the icon for the
 * description, fills it with the hover colour, restyles the title and sets a pointing-hand cursor.
 * Leaving or hiding it goes through EndHover, which releases that cursor and brings back the
 * normal look. The description HTML is built in the constructor and kept in m_descriptionText,
 * which UpdateItemText extends. Looks are switched through the m_style property with updateStyle,
 * so the style sheet decides what each look is.
 */
#include "CModeItemWidget.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

namespace {

const QColor kShadowColour(0, 0, 0, 15);
const QColor kNormalFill(255, 255, 255);
const QColor kHoverFill(23, 142, 240);

// Every text label of the tile is rich text, so the paragraphs StrToHtml builds render as HTML
// rather than as literal tags.
QLabel* NewRichLabel(QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::RichText);
    return label;
}

}  // namespace

CModeItemWidget::CModeItemWidget(QWidget* parent, const ModeItemInfo& info)
    : QWidget(parent), m_iconPath(QString::fromStdString(info.iconPath)), m_mode(info.mode)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_TranslucentBackground);

    m_shadow = new QGraphicsDropShadowEffect(this);
    m_shadow->setOffset(-6, 10);
    m_shadow->setColor(kShadowColour);
    m_shadow->setBlurRadius(30);
    // The tile owns the effect; m_shadow is kept so the hover handlers can set its colour again.
    setGraphicsEffect(m_shadow);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName("modeItemIcon");
    m_iconLabel->setPixmap(QPixmap(m_iconPath));
    m_titleLabel = NewRichLabel(this, "modeItemTitle");
    m_titleLabel->setText(QString::fromStdString(info.title));
    updateStyle(m_titleLabel, "m_style", "nameNormal");
    StrToHtml(QString::fromStdString(info.content), m_descriptionText);
    m_descriptionLabel = NewRichLabel(this, "modeItemDescription");
    m_descriptionLabel->setText(m_descriptionText);
    m_descriptionLabel->setFixedHeight(50);
    m_descriptionLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    updateStyle(m_descriptionLabel, "m_style", "explainNormal");
    // The description shows only on hover; in the normal look the icon takes its place.
    m_descriptionLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_iconLabel, 0, Qt::AlignCenter);
    layout->addSpacing(5);
    layout->addWidget(m_titleLabel, 0, Qt::AlignCenter);
    layout->addSpacing(6);
    layout->addWidget(m_descriptionLabel, 0, Qt::AlignTop | Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addStretch();
    // Starts the tile in the same state that leaving or hiding it restores.
    ShowNormalLook();
}

void CModeItemWidget::UpdateItemText(const QString& title, const QString& description)
{
    m_titleLabel->setText(title);
    updateStyle(m_titleLabel, "m_style", "nameNormal");
    StrToHtml(description, m_descriptionText);
    m_descriptionLabel->setText(m_descriptionText);
    updateStyle(m_descriptionLabel, "m_style", "explainNormal");
    update();
}

void CModeItemWidget::StrToHtml(const QString& text, QString& html)
{
    // Example: "a#b" splits into "a" and "b" and appends "<p
    // style='line-height:40%;'>a</p><p>b</p>". Text without "#" gives one plain paragraph, and
    // empty text still appends "<p></p>" because split returns one empty part.
    const QStringList parts = text.split('#');
    for (int i = 0; i + 1 < parts.size(); ++i) html += "<p style='line-height:40%;'>" + parts[i] + "</p>";
    html += "<p>" + parts.last() + "</p>";
}

void CModeItemWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBackgroundMode(Qt::TransparentMode);
    // The tile paints its own background, because the widget is translucent; the hover colour
    // fills the whole rounded rectangle.
    const QColor fill = m_hovered ? kHoverFill : kNormalFill;
    painter.setPen(fill);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 4, 4);
}

void CModeItemWidget::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_overrideCursor.Set(Qt::PointingHandCursor);
    m_shadow->setColor(kShadowColour);
    m_iconLabel->hide();
    m_descriptionLabel->show();
    m_hovered = true;
    updateStyle(m_titleLabel, "m_style", "nameHover");
    updateStyle(m_descriptionLabel, "m_style", "explainNormal");
    update();
}

void CModeItemWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    EndHover();
}

void CModeItemWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    EndHover();
}

void CModeItemWidget::EndHover()
{
    m_overrideCursor.Release();
    ShowNormalLook();
}

void CModeItemWidget::ShowNormalLook()
{
    m_shadow->setColor(kShadowColour);
    m_hovered = false;
    updateStyle(m_titleLabel, "m_style", "nameNormal");
    updateStyle(m_descriptionLabel, "m_style", "explainNormal");
    m_descriptionLabel->hide();
    m_iconLabel->show();
    update();
}
