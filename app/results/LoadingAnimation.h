// The turning picture that stands for a running engine task, centred in its host.
#pragma once

class QMovie;
class QWidget;

// Lays the picture out in host (which gets a layout of its own) and returns it, stopped.
QMovie* AddLoadingAnimation(QWidget* host);
