// The feedback form: a text of at most 1000 characters and optional e-mail
// and phone contacts, checked, then queued on the feedback sender. The dialog
// closes as soon as the request is queued.
#pragma once

#include <string>

#include "CPopupDialog.h"

class CSendDataThread;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class CFeekbackDialog : public CPopupDialog {
    Q_OBJECT
public:
    // sender: where requests go; null for the process-wide sender.
    CFeekbackDialog(QWidget* parent, const std::string& userId, CSendDataThread* sender = nullptr);

signals:
    void signalCommitCompleted();

public slots:
    void slotSubmitBtnClicked(bool checked);
    void slotTextChanged();

private:
    // The tip for the first check that fails; empty when all pass.
    QString CheckInput(const QString& text, const QString& email, const QString& phone) const;

    std::string m_userId;
    CSendDataThread* m_sender;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_contactLabel = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLabel* m_phoneLabel = nullptr;
    QTextEdit* m_contentEdit = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QLineEdit* m_phoneEdit = nullptr;
    QLabel* m_tipsLabel = nullptr;
    QPushButton* m_submitBtn = nullptr;
};
