/*
 * Fills the text preview with a fixed-size edit box showing data as plain text. It sets that box
 * as m_content before CBasePreviewWidget::Initialize runs with it.
 */
#include "CTextPreviewWidget.h"

#include "CPreviewTextEdit.h"
#include "CWatermarkWidget.h"

CTextPreviewWidget::CTextPreviewWidget(QWidget* parent) : CBasePreviewWidget(parent) {}

void CTextPreviewWidget::Initialize(const QVariant& data, const QString& pathText, int result)
{
    m_edit = new CPreviewTextEdit(this, CWatermarkWidget::kBandHeight);
    m_edit->setObjectName("textPreviewEdit");
    m_edit->setFixedSize(570, 360);
    m_edit->document()->setDocumentMargin(30);
    m_edit->setPlainText(data.toString());
    m_content = m_edit;
    CBasePreviewWidget::Initialize(data, pathText, result);
}
