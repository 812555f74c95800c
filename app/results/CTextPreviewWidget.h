// The text page of the preview: the text read-only, as plain text.
#pragma once

#include "CBasePreviewWidget.h"

class QPlainTextEdit;

class CTextPreviewWidget : public CBasePreviewWidget {
    Q_OBJECT
public:
    explicit CTextPreviewWidget(QWidget* parent);

    void Initialize(const QVariant& data, const QString& pathText, int result) override;
    int GetPreviewType() const override { return 0; }
    QPlainTextEdit* TextEdit() const { return m_edit; }

private:
    QPlainTextEdit* m_edit = nullptr;
};
