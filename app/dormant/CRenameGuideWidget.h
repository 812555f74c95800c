// A dark veil over its parent that points to the name repair; its button
// closes it.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

class CRenameGuideWidget : public QWidget {
    Q_OBJECT
public:
    explicit CRenameGuideWidget(QWidget* parent);

    // Set by each paint; invalid before the first.
    QRect ButtonRect() const { return m_buttonRect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPixmap m_background;
    QString m_guideText;
    QString m_buttonText;
    QRect m_buttonRect;
};
