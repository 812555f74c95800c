// The main window's 60-pixel title bar: window buttons on the left, the
// application icon and product name in the middle, "客服" and "官网" on the right.
#pragma once

#include "CTitleBarWidget.h"

class QHBoxLayout;

class CMainTitleBarWidget : public CTitleBarWidget {
    Q_OBJECT
public:
    explicit CMainTitleBarWidget(QWidget* parent);

    // The maximise button's look ("m_state" "max" or "min"), then a repaint.
    void ChangeWidgetSize(bool maximized);

signals:
    void signalTitleBarGotoMenu();

public slots:
    void slotContactUSBtnClicked(bool checked);
    void slotMenuBtnClicked(bool checked);

private:
    QPushButton* m_contactUsButton = nullptr;
    QPushButton* m_menuButton = nullptr;
    QHBoxLayout* m_layout = nullptr;
};
