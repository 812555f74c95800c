// The update dialog's page after a failed check: close or retry.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Its buttons only forward clicks; what close and retry do is left to whatever connects the two
// signals.
class CCheckUpdateFailedWidget : public QWidget {
    Q_OBJECT
public:
    explicit CCheckUpdateFailedWidget(QWidget* parent);

signals:
    void signalRetryBtnClicked();
    void signalCloseBtnClicked();

public slots:
    // They take the flag so they connect straight to QPushButton::clicked.
    void slotRetryBtnClicked(bool checked);
    void slotCloseBtnClicked(bool checked);

private:
    QLabel* m_imageLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QPushButton* m_retryBtn = nullptr;
};
