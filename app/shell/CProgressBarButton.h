// A push button that can turn into a progress bar showing a percentage.
#pragma once

#include <QString>

#include "CHoverPressButton.h"

class CProgressBarButton : public CHoverPressButton {
    Q_OBJECT
public:
    // The text is not shown: owners call setText.
    CProgressBarButton(QWidget* parent, const QString& text);

    // No repaint of its own: the next value or event repaints.
    void SetProgressStatus(bool progress);
    void SetProgressValue(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_progress = false;
    int m_value = 0;
};
