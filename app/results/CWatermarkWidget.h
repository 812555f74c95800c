// The bar laid over a preview's content: the item's path, Copy content for
// texts and Recover, on a half-transparent white band; the widget is the band
// alone, the content above it takes the mouse.
#pragma once

#include <QWidget>

class QHBoxLayout;
class QPushButton;

class CWatermarkWidget : public QWidget {
    Q_OBJECT
public:
    // The band's height, at the bottom of the widget.
    static constexpr int kBandHeight = 42;

    CWatermarkWidget(QWidget* parent, const QString& pathText, int width, int height);

    // A picture preview gets Recover alone; a text preview Copy content too.
    void Initialize(bool picture);

signals:
    void signalWatermarkReturn(int code);

public slots:
    void slotRecoveryBtnClicked(bool checked);
    void slotCopyBtnClicked(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row = nullptr;
};
