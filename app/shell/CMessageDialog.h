// The message box: an icon, a bold line, a wrapped text and an OK and a
// Cancel button. exec() ends with 0 for Cancel, 1 for OK, 2 for the close button.
#pragma once

#include <string>

#include "CPopupDialog.h"

class QLabel;
class QPushButton;

// The icon of a message box; any other value shows none.
enum MessageType : int {
    MESSAGE_TYPE_NONE = 0,
    MESSAGE_TYPE_HINT = 1,
    MESSAGE_TYPE_CAUTION = 2,
    MESSAGE_TYPE_WARNING = 3,  // drawn with the caution icon as well
};

class CMessageDialog : public CPopupDialog {
    Q_OBJECT
public:
    enum Result { ResultCancel = 0, ResultOk = 1, ResultClosed = 2 };

    // Empty texts give "确定" and "取消"; cancelFirst puts Cancel left of OK.
    CMessageDialog(QWidget* parent, MessageType type, const QString& descriptionTitle,
                   const QString& descriptionContent, const QString& okText, const QString& cancelText,
                   const bool& cancelFirst);

    // OK opens url before ending the dialog, only while open is true.
    void SetOkButtonHyperlink(const std::wstring& url, bool open);

    void SetLogoLabelFixedSize(int width, int height);
    void SetLogoLabelStyleSheet(const QString& styleSheet);
    // An empty path leaves the picture as it is.
    void SetLogoLabelImagePath(const QString& path);
    void SetLogoLabelObjectName(const QString& name);
    void SetLogoLabelVisible(bool visible);
    void SetDescriptionTitleLabelFixedSize(int width, int height);
    void SetDescriptionTitleLabelStyleSheet(const QString& styleSheet);
    void SetDescriptionTitleLabelText(const QString& text);
    void SetDescriptionTitleLabelObjectName(const QString& name);
    void SetDescriptionTitleLabelVisible(bool visible);
    void SetDescriptionContentLabelFixedSize(int width, int height);
    void SetDescriptionContentLabelStyleSheet(const QString& styleSheet);
    void SetDescriptionContentLabelText(const QString& text);
    void SetDescriptionContentLabelObjectName(const QString& name);
    void SetDescriptionContentLabelVisible(bool visible);
    void SetOkButtonFixedSize(int width, int height);
    // Chooses the style sheet's look through "m_style"; sets no style sheet.
    void SetOkButtonlStyleSheet(const QString& style);
    void SetOkButtonText(const QString& text);
    void SetOkButtonObjectName(const QString& name);
    void SetOkButtonVisible(bool visible);
    void SetCancelButtonFixedSize(int width, int height);
    void SetCancelButtonlStyleSheet(const QString& styleSheet);
    void SetCancelButtonText(const QString& text);
    void SetCancelButtonObjectName(const QString& name);
    void SetCancelButtonVisible(bool visible);

    // The desktop's close and Escape end the question as the drawn close does.
    void reject() override;

public slots:
    void slotCloseBtnClicked(bool checked) override;
    void slotOkBtnClicked(bool checked);
    void slotCancleBtnClicked(bool checked);

private:
    // A text longer than its room makes the box taller rather than losing
    // its last words.
    void FitContentHeight();

    QLabel* m_logoLabel = nullptr;
    QLabel* m_descriptionTitleLabel = nullptr;
    QLabel* m_descriptionContentLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    std::wstring m_hyperlink;
    bool m_openHyperlink = false;
};
