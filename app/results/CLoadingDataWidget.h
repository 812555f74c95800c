// The preview's loading page: an animation above "loading, please wait".
#pragma once

#include <QWidget>

class QMovie;

class CLoadingDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit CLoadingDataWidget(QWidget* parent);

    void StartAnimation();
    void StopAnimation();

private:
    QMovie* m_movie = nullptr;
};
