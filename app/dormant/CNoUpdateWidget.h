// The update dialog's page when this is the latest version.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class CNoUpdateWidget : public QWidget {
    Q_OBJECT
public:
    explicit CNoUpdateWidget(QWidget* parent);

signals:
    void signalCloseBtnClicked();

public slots:
    void slotCloseBtnClicked(bool checked);

private:
    QLabel* m_logoLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QPushButton* m_closeBtn = nullptr;
};
