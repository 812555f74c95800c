/*
 * Scales the preview's picture into a label and sets that label as the page content before the
 * base Initialize runs.
 */
#include "CImagePreviewWidget.h"

#include <QLabel>
#include <QPixmap>

CImagePreviewWidget::CImagePreviewWidget(QWidget* parent) : CBasePreviewWidget(parent) {}

void CImagePreviewWidget::Initialize(const QVariant& data, const QString& pathText, int result)
{
    QPixmap picture = data.value<QPixmap>();
    // A 1200 by 600 picture becomes 630 by 315; one 590 wide or narrower keeps its size.
    if (picture.width() > kMaxUnscaledWidth)
        picture = picture.scaled(kFitWidth, kFitHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    m_picture = new QLabel(this);
    m_picture->setPixmap(picture);
    m_content = m_picture;
    CBasePreviewWidget::Initialize(data, pathText, result);
}
