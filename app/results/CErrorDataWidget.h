// The preview's page for a file that cannot be shown: why, and Recover.
#pragma once

#include <QWidget>

class QVBoxLayout;

class CErrorDataWidget : public QWidget {
    Q_OBJECT
public:
    // result is a read result from 2 to 8.
    CErrorDataWidget(QWidget* parent, int result);

signals:
    void signalPreviewResultReturn(int code);

public slots:
    void slotRecoveryBtnClicked(bool checked);

private:
    void AddReasons(QVBoxLayout* column);
};
