// The 48-pixel title bar of every dialog: the close button at the left end,
// the title label at the right.
#pragma once

#include "CTitleBarWidget.h"

class CPopupTitleBarWidget : public CTitleBarWidget {
    Q_OBJECT
public:
    CPopupTitleBarWidget(QWidget* parent, bool closeButton, bool titleLabel, bool paintBackground);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_paintBackground;
};
