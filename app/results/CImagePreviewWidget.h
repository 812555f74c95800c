// The picture page of the preview.
#pragma once

#include "CBasePreviewWidget.h"

class QLabel;

class CImagePreviewWidget : public CBasePreviewWidget {
    Q_OBJECT
public:
    // Wider pictures are scaled into this box, keeping their aspect.
    static constexpr int kMaxUnscaledWidth = 590;
    static constexpr int kFitWidth = 630;
    static constexpr int kFitHeight = 420;

    explicit CImagePreviewWidget(QWidget* parent);

    void Initialize(const QVariant& data, const QString& pathText, int result) override;
    int GetPreviewType() const override { return 1; }
    QLabel* PictureLabel() const { return m_picture; }

private:
    QLabel* m_picture = nullptr;
};
