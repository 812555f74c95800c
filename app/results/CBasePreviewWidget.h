// The base of the content pages of the preview: the content centred under
// the overlay bar, and the read result.
#pragma once

#include <QVariant>
#include <QWidget>

class CWatermarkWidget;

class CBasePreviewWidget : public QWidget {
    Q_OBJECT
public:
    // A text page for result 0, a picture page for 1, else null.
    static CBasePreviewWidget* CreatePreviewWidgetByType(QWidget* parent, int result);

    explicit CBasePreviewWidget(QWidget* parent);

    // data is the QPixmap of a picture or the QString of a text.
    virtual void Initialize(const QVariant& data, const QString& pathText, int result);
    // -1 here, 1 for pictures, 0 for texts.
    virtual int GetPreviewType() const { return -1; }

    int GetReadResult() const { return m_result; }
    CWatermarkWidget* Watermark() const { return m_watermark; }

signals:
    void signalPreviewResultReturn(int code);

public slots:
    void slotWatermarkReturn(int code);

protected:
    // Made by the subclass before the base lays it out.
    QWidget* m_content = nullptr;

private:
    CWatermarkWidget* m_watermark = nullptr;
    int m_result = -1;
};
