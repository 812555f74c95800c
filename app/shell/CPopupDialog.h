// The base of every dialog: frameless and translucent, a white panel inside a
// 10-pixel shadow band, a small title bar and a content layout for subclasses.
// Escape never closes it.
#pragma once

#include <QDialog>
#include <QString>

class CPopupTitleBarWidget;
class QVBoxLayout;

class CPopupDialog : public QDialog {
    Q_OBJECT
public:
    CPopupDialog(QWidget* parent, bool closeButton, bool titleLabel, bool paintTitleBar);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Each does nothing when the title bar has no such part.
    void SetTitleLabelFixedSize(int width, int height);
    void SetTitleLabelFixedWidth(int width);
    void SetTitleLabelFixedHeight(int height);
    void SetTitleLabelStyleSheet(const QString& styleSheet);
    void SetTitleLabelText(const QString& text);
    void SetTitleLabelObjectName(const QString& name);
    void SetTitleLabelVisible(bool visible);
    void SetCloseButtonFixedSize(int width, int height);
    void SetCloseButtonlStyleSheet(const QString& styleSheet);
    void SetCloseButtonText(const QString& text);
    void SetCloseButtonObjectName(const QString& name);
    void SetCloseButtonVisible(bool visible);

public slots:
    // Virtual, so the close button runs the most derived answer; here close(),
    // which ends a running exec() with 0.
    virtual void slotCloseBtnClicked(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The window system's close (a title bar's ×, Alt+F4) answers as the
    // drawn × does, and is ignored where none is drawn.
    void closeEvent(QCloseEvent* event) override;

    CPopupTitleBarWidget* m_titleBar = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
};
