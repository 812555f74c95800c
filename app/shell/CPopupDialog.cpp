/*
 * Gives every dialog its frame: a frameless translucent window with a drop shadow, a white
 * rectangle painted inside the shadow band, a CPopupTitleBarWidget at the top and m_contentLayout
 * for the subclass below it. Every close path meets in the virtual slotCloseBtnClicked: the drawn
 * × signals it, and a window-system close becomes a queued call to it. The dialog filters its own
 * events to swallow Escape. The setters reach the title bar's label and close button and skip any
 * part the bar was built without.
 */
#include "CPopupDialog.h"

#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "CPopupTitleBarWidget.h"
#include "ShellWidgetSupport.h"

namespace {

// The band around the white panel where the shadow shows.
const int kShadowBand = 10;

}  // namespace

CPopupDialog::CPopupDialog(QWidget* parent, bool closeButton, bool titleLabel, bool paintTitleBar)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // This replaces the flags given to the QDialog constructor, adding Qt::Dialog to the frameless
    // hint.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The dialog filters its own events, which is how eventFilter sees its key presses.
    installEventFilter(this);
    setWindowIcon(QIcon(ShellResourcePath("/Resources/product_logo.png")));

    auto* shadow = new QGraphicsDropShadowEffect(this);
    // A zero offset spreads the shadow evenly on all sides, and a blur radius equal to the band
    // keeps it inside the margins set below.
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(105, 105, 105));
    shadow->setBlurRadius(kShadowBand);
    setGraphicsEffect(shadow);

    m_titleBar = new CPopupTitleBarWidget(this, closeButton, titleLabel, paintTitleBar);
    m_titleBar->setSizePolicy(m_titleBar->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    if (closeButton) {
        connect(m_titleBar, &CTitleBarWidget::signalCloseBtnClicked, this, &CPopupDialog::slotCloseBtnClicked);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_titleBar);
    layout->setSpacing(0);
    // This stretch and the last one share the spare height, centring the content between the title
    // bar and the bottom.
    layout->addStretch();
    layout->setContentsMargins(kShadowBand, kShadowBand, kShadowBand, kShadowBand);
    m_contentLayout = new QVBoxLayout();
    layout->addLayout(m_contentLayout);
    layout->addStretch();
}

void CPopupDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // For a 420 by 215 dialog this fills (10, 10) with 400 by 195, leaving the band to the shadow.
    painter.drawRect(QRect(kShadowBand, kShadowBand, width() - 2 * kShadowBand, height() - 2 * kShadowBand));
}

bool CPopupDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Escape closes no dialog of the application.
    if (QDialog::staticMetaObject.cast(watched) != nullptr && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Returning true consumes the key press, so QDialog never sees Escape.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CPopupDialog::closeEvent(QCloseEvent* event)
{
    // Closes from code, slotCloseBtnClicked's close() among them, pass through unchanged.
    if (!event->spontaneous()) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    // Queued: a close() the drawn × runs would be swallowed by the close under way.
    const QPushButton* drawn = m_titleBar->CloseButton();
    // Without a close button, or with it hidden, a window-system close does nothing.
    if (drawn && !drawn->isHidden())
        QMetaObject::invokeMethod(
            this, [this] { slotCloseBtnClicked(false); }, Qt::QueuedConnection);
}

void CPopupDialog::slotCloseBtnClicked(bool) { close(); }

void CPopupDialog::SetTitleLabelFixedSize(int width, int height)
{
    if (QLabel* label = m_titleBar->TitleLabel()) label->setFixedSize(width, height);
}

void CPopupDialog::SetTitleLabelFixedWidth(int width)
{
    if (QLabel* label = m_titleBar->TitleLabel()) label->setFixedWidth(width);
}

void CPopupDialog::SetTitleLabelFixedHeight(int height)
{
    if (QLabel* label = m_titleBar->TitleLabel()) label->setFixedHeight(height);
}

void CPopupDialog::SetTitleLabelStyleSheet(const QString& styleSheet)
{
    if (QLabel* label = m_titleBar->TitleLabel()) label->setStyleSheet(styleSheet);
}

void CPopupDialog::SetTitleLabelText(const QString& text)
{
    if (QLabel* label = m_titleBar->TitleLabel()) {
        label->setText(text);
        // repaint draws at once rather than waiting for the event loop.
        label->repaint();
    }
}

void CPopupDialog::SetTitleLabelObjectName(const QString& name)
{
    if (QLabel* label = m_titleBar->TitleLabel()) label->setObjectName(name);
}

void CPopupDialog::SetTitleLabelVisible(bool visible)
{
    if (QLabel* label = m_titleBar->TitleLabel()) label->setVisible(visible);
}

void CPopupDialog::SetCloseButtonFixedSize(int width, int height)
{
    if (QPushButton* button = m_titleBar->CloseButton()) button->setFixedSize(width, height);
}

void CPopupDialog::SetCloseButtonlStyleSheet(const QString& styleSheet)
{
    if (QPushButton* button = m_titleBar->CloseButton()) button->setStyleSheet(styleSheet);
}

void CPopupDialog::SetCloseButtonText(const QString& text)
{
    if (QPushButton* button = m_titleBar->CloseButton()) button->setText(text);
}

void CPopupDialog::SetCloseButtonObjectName(const QString& name)
{
    if (QPushButton* button = m_titleBar->CloseButton()) button->setObjectName(name);
}

void CPopupDialog::SetCloseButtonVisible(bool visible)
{
    if (QPushButton* button = m_titleBar->CloseButton()) button->setVisible(visible);
}
