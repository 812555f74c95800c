/*
 * Builds the common frame of a preview page. A factory picks the text or picture subclass from the
 * read result, and Initialize stacks the subclass's content, centred by stretches, under a
 * watermark overlay kept on top. The overlay's return codes go straight out as the page's own
 * result signal.
 */
#include "CBasePreviewWidget.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "CImagePreviewWidget.h"
#include "CReadDataThread.h"
#include "CTextPreviewWidget.h"
#include "CWatermarkWidget.h"

CBasePreviewWidget* CBasePreviewWidget::CreatePreviewWidgetByType(QWidget* parent, int result)
{
    // Only these two read results get a page; any other result gives null, which the caller has to
    // check.
    if (result == CReadDataThread::kReadText) return new CTextPreviewWidget(parent);
    if (result == CReadDataThread::kReadPicture) return new CImagePreviewWidget(parent);
    return nullptr;
}

CBasePreviewWidget::CBasePreviewWidget(QWidget* parent) : QWidget(parent) { setFixedSize(590, 390); }

void CBasePreviewWidget::Initialize(const QVariant&, const QString& pathText, int result)
{
    m_result = result;
    m_watermark = new CWatermarkWidget(this, pathText, 570, 376);
    connect(m_watermark, &CWatermarkWidget::signalWatermarkReturn, this, &CBasePreviewWidget::slotWatermarkReturn);
    auto* stack = new QStackedLayout(this);
    // StackAll shows every layer at once, so the content stays visible beneath the watermark
    // instead of being swapped out by setCurrentWidget.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(m_watermark);
    auto* container = new QWidget(this);
    auto* row = new QHBoxLayout();
    row->addStretch();
    // The subclass must set m_content before calling this base Initialize, or the page shows only
    // the watermark.
    if (m_content) row->addWidget(m_content);
    row->addStretch();
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
    stack->addWidget(container);
    stack->setCurrentWidget(m_watermark);
    m_watermark->raise();
    m_watermark->Initialize(GetPreviewType() != 0);
}

void CBasePreviewWidget::slotWatermarkReturn(int code) { emit signalPreviewResultReturn(code); }
