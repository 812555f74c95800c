/*
 * Builds a message box on CPopupDialog's panel: an icon chosen by MessageType, a column with a
 * title line and a wrapped description, and a row holding OK and Cancel. The constructor fills
 * m_contentLayout, which the base places between two stretches under its title bar. The many
 * setters afterwards only resize, restyle, retext or hide the five widgets the constructor made.
 * Every answer ends the dialog through done() with a Result: OK first opens the URL set by
 * SetOkButtonHyperlink when asked to, Cancel gives ResultCancel, and both the drawn close and
 * reject give ResultClosed.
 */
#include "CMessageDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "CPopupTitleBarWidget.h"
#include "ShellWidgetSupport.h"
#include "WebPage.h"

namespace {

// Paths are relative and go through ShellResourcePath; a null result tells the caller to leave the
// label without a picture.
const char* IconPath(MessageType type)
{
    switch (type) {
    case MESSAGE_TYPE_HINT: return "/Resources/common_icon_hint.png";
    case MESSAGE_TYPE_CAUTION:
    case MESSAGE_TYPE_WARNING: return "/Resources/common_icon_caution.png";
    default: return nullptr;
    }
}

}  // namespace

CMessageDialog::CMessageDialog(QWidget* parent, MessageType type, const QString& descriptionTitle,
                               const QString& descriptionContent, const QString& okText, const QString& cancelText,
                               const bool& cancelFirst)
    : CPopupDialog(parent, true, true, true)
{
    SetTitleLabelText(ShellProductName());
    // This runs after CPopupTitleBarWidget's own setFixedHeight(48), so the message box's bar is
    // 32 pixels high.
    m_titleBar->setFixedHeight(32);
    // The size includes the 10-pixel shadow band on each side, so the white panel is 400 by 195.
    setFixedSize(420, 215);
    m_contentLayout->setSpacing(6);

    // Without an icon the empty label keeps its place, so the text stays put.
    m_logoLabel = new QLabel(this);
    if (const char* icon = IconPath(type)) m_logoLabel->setPixmap(QPixmap(ShellResourcePath(icon)));

    auto* textColumn = new QVBoxLayout();
    textColumn->addStretch();
    m_descriptionTitleLabel = new QLabel(this);
    // An empty title still leaves an unnamed, blank label in the column, so
    // SetDescriptionTitleLabelText can fill it later.
    if (!descriptionTitle.isEmpty()) {
        m_descriptionTitleLabel->setObjectName("pDescriptionTitleLabel");
        m_descriptionTitleLabel->setText(descriptionTitle);
    }
    textColumn->addWidget(m_descriptionTitleLabel);
    textColumn->addSpacing(2);
    m_descriptionContentLabel = new QLabel(this);
    if (!descriptionContent.isEmpty()) {
        // The object name is set before FitContentHeight because polishing applies the style sheet
        // by that name, and the measured height depends on the font it gives.
        m_descriptionContentLabel->setFixedSize(270, 56);
        m_descriptionContentLabel->setText(descriptionContent);
        m_descriptionContentLabel->setWordWrap(true);
        m_descriptionContentLabel->setObjectName("pDescriptionContentLabel");
        FitContentHeight();
    }
    textColumn->addWidget(m_descriptionContentLabel);
    textColumn->addStretch();

    auto* messageRow = new QHBoxLayout();
    messageRow->addWidget(m_logoLabel);
    messageRow->addLayout(textColumn);
    m_contentLayout->addLayout(messageRow);

    // Cancel is made before OK, but their order on screen is set only by cancelFirst further down.
    m_cancelButton = new QPushButton(cancelText.isEmpty() ? QStringLiteral("取消") : cancelText, this);
    m_cancelButton->setFixedSize(76, 24);
    m_cancelButton->setObjectName("updateCloseBtn");
    connect(m_cancelButton, &QPushButton::clicked, this, &CMessageDialog::slotCancleBtnClicked);

    m_okButton = new QPushButton(okText.isEmpty() ? QStringLiteral("确定") : okText, this);
    m_okButton->setObjectName("messageOkBtn");
    // The starting value of the property that SetOkButtonlStyleSheet later changes.
    m_okButton->setProperty("m_style", "normal");
    m_okButton->setFixedSize(76, 24);
    connect(m_okButton, &QPushButton::clicked, this, &CMessageDialog::slotOkBtnClicked);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch();
    buttonRow->setSpacing(12);
    // With cancelFirst the row reads stretch, Cancel, OK; otherwise stretch, OK, Cancel, so both
    // buttons stay at the right edge.
    buttonRow->addWidget(cancelFirst ? m_cancelButton : m_okButton);
    buttonRow->addWidget(cancelFirst ? m_okButton : m_cancelButton);
    // The 22-pixel top margin separates the buttons from the text column.
    buttonRow->setContentsMargins(0, 22, 0, 0);
    m_contentLayout->setContentsMargins(30, 10, 20, 20);
    m_contentLayout->addLayout(buttonRow);
}

// Runs once, from the constructor; the content setters below change text or size without
// refitting.
void CMessageDialog::FitContentHeight()
{
    // Measured in the font the style sheet gives it.
    m_descriptionContentLabel->ensurePolished();
    const int room = m_descriptionContentLabel->height();
    const int needed = m_descriptionContentLabel->heightForWidth(m_descriptionContentLabel->width());
    // Only grows: with room 56 and needed 80, the label becomes 80 high and the dialog 215 + 80 -
    // 56 = 239; a short text keeps the 56-pixel label.
    if (needed <= room) return;
    m_descriptionContentLabel->setFixedHeight(needed);
    setFixedHeight(height() + needed - room);
}

void CMessageDialog::slotOkBtnClicked(bool)
{
    // The URL is opened while the dialog still exists; done then ends exec with 1.
    if (m_openHyperlink) MacTmpServerOpenUrl(m_hyperlink.c_str());
    done(ResultOk);
}

void CMessageDialog::slotCancleBtnClicked(bool) { done(ResultCancel); }

// Overrides the base's close(), which would end exec with 0 and so read as Cancel.
void CMessageDialog::slotCloseBtnClicked(bool) { done(ResultClosed); }

void CMessageDialog::reject() { done(ResultClosed); }

// With open false the URL is kept but OK does not use it.
void CMessageDialog::SetOkButtonHyperlink(const std::wstring& url, bool open)
{
    m_hyperlink = url;
    m_openHyperlink = open;
}

// These act on the widgets as built: a fixed size set here replaces the one from the constructor.
void CMessageDialog::SetLogoLabelFixedSize(int width, int height) { m_logoLabel->setFixedSize(width, height); }
void CMessageDialog::SetLogoLabelStyleSheet(const QString& styleSheet) { m_logoLabel->setStyleSheet(styleSheet); }
void CMessageDialog::SetLogoLabelImagePath(const QString& path)
{
    if (!path.isEmpty()) m_logoLabel->setPixmap(QPixmap(path));
}
void CMessageDialog::SetLogoLabelObjectName(const QString& name) { m_logoLabel->setObjectName(name); }
void CMessageDialog::SetLogoLabelVisible(bool visible) { m_logoLabel->setVisible(visible); }

void CMessageDialog::SetDescriptionTitleLabelFixedSize(int width, int height)
{
    m_descriptionTitleLabel->setFixedSize(width, height);
}
void CMessageDialog::SetDescriptionTitleLabelStyleSheet(const QString& styleSheet)
{
    m_descriptionTitleLabel->setStyleSheet(styleSheet);
}
void CMessageDialog::SetDescriptionTitleLabelText(const QString& text) { m_descriptionTitleLabel->setText(text); }
void CMessageDialog::SetDescriptionTitleLabelObjectName(const QString& name)
{
    m_descriptionTitleLabel->setObjectName(name);
}
void CMessageDialog::SetDescriptionTitleLabelVisible(bool visible) { m_descriptionTitleLabel->setVisible(visible); }

void CMessageDialog::SetDescriptionContentLabelFixedSize(int width, int height)
{
    m_descriptionContentLabel->setFixedSize(width, height);
}
void CMessageDialog::SetDescriptionContentLabelStyleSheet(const QString& styleSheet)
{
    m_descriptionContentLabel->setStyleSheet(styleSheet);
}
void CMessageDialog::SetDescriptionContentLabelText(const QString& text) { m_descriptionContentLabel->setText(text); }
void CMessageDialog::SetDescriptionContentLabelObjectName(const QString& name)
{
    m_descriptionContentLabel->setObjectName(name);
}
void CMessageDialog::SetDescriptionContentLabelVisible(bool visible) { m_descriptionContentLabel->setVisible(visible); }

void CMessageDialog::SetOkButtonFixedSize(int width, int height) { m_okButton->setFixedSize(width, height); }
void CMessageDialog::SetOkButtonlStyleSheet(const QString& style) { updateStyle(m_okButton, "m_style", style); }
void CMessageDialog::SetOkButtonText(const QString& text) { m_okButton->setText(text); }
void CMessageDialog::SetOkButtonObjectName(const QString& name) { m_okButton->setObjectName(name); }
void CMessageDialog::SetOkButtonVisible(bool visible) { m_okButton->setVisible(visible); }

void CMessageDialog::SetCancelButtonFixedSize(int width, int height) { m_cancelButton->setFixedSize(width, height); }
// Unlike SetOkButtonlStyleSheet, this one sets a widget style sheet, whose rules take precedence
// over the application's rules for the Cancel button.
void CMessageDialog::SetCancelButtonlStyleSheet(const QString& styleSheet)
{
    m_cancelButton->setStyleSheet(styleSheet);
}
void CMessageDialog::SetCancelButtonText(const QString& text) { m_cancelButton->setText(text); }
void CMessageDialog::SetCancelButtonObjectName(const QString& name) { m_cancelButton->setObjectName(name); }
void CMessageDialog::SetCancelButtonVisible(bool visible) { m_cancelButton->setVisible(visible); }
