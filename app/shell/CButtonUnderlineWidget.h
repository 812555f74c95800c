// A tab-like push button with a short underline below it; the style sheet
// draws the selected look from the property "m_clicked" of both parts.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class CButtonUnderlineWidget : public QWidget {
    Q_OBJECT
public:
    CButtonUnderlineWidget(QWidget* parent, int buttonHeight, bool topLine);

    // Restyles only when the state changes or force is set; repaints always.
    void ChangeBtnClicked(bool selected, bool force);
    void SetBtnText(const QString& text);
    void SetLbUnderlineObjectName(const QString& name);

signals:
    void signalBtnClicked(bool bClicked);

public slots:
    // The owner decides the selected state; a click only reports.
    void slotBtnClicked(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_button = nullptr;
    QLabel* m_underline = nullptr;
    bool m_selected = false;
    bool m_topLine = false;
};
