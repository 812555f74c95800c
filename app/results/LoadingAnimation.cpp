/*
 * Puts a centred label playing the gif, scaled to 112 by 36, into a new vertical layout on host,
 * and returns the movie unstarted; host owns label, movie and layout.
 */
#include "LoadingAnimation.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

QMovie* AddLoadingAnimation(QWidget* host)
{
    auto* label = new QLabel(host);
    auto* movie = new QMovie(ShellResourcePath("/Resources/check_version.gif"), QByteArray(), host);
    movie->setScaledSize(QSize(112, 36));
    label->setMovie(movie);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(host);
    layout->addWidget(label, 0, Qt::AlignCenter);
    return movie;
}
