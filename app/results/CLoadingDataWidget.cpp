/*
 * Lays out a centred gif animation above a loading tip; the owner starts and stops the movie.
 */
#include "CLoadingDataWidget.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

CLoadingDataWidget::CLoadingDataWidget(QWidget* parent) : QWidget(parent)
{
    auto* animation = new QLabel(this);
    m_movie = new QMovie(ShellResourcePath("/Resources/check_version.gif"), QByteArray(), this);
    // The frames are scaled to the label's fixed 112 by 36 size.
    m_movie->setScaledSize(QSize(112, 36));
    animation->setMovie(m_movie);
    animation->setFixedSize(112, 36);
    auto* text = new QLabel(QStringLiteral("加载中，请稍后..."), this);
    text->setObjectName("errDataTipsLabel");
    auto* column = new QVBoxLayout(this);
    // The stretches above and below keep the pair centred vertically.
    column->addStretch();
    column->addWidget(animation, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
}

// Nothing starts the movie at construction; the owner must call this.
void CLoadingDataWidget::StartAnimation() { m_movie->start(); }

void CLoadingDataWidget::StopAnimation() { m_movie->stop(); }
