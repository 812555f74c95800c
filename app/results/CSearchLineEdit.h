// The results page's search box: reports every press, so the page can open
// the search popup, and hides its placeholder while the left button is down.
#pragma once

#include <QLineEdit>

class CSearchLineEdit : public QLineEdit {
    Q_OBJECT
public:
    CSearchLineEdit(QWidget* parent, QString placeholder);

    // A non-empty text replaces the stored placeholder; the stored one is shown.
    void ResetPlaceholderText(const QString& text);

signals:
    void signalSearchLineEditClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_placeholder;
};
