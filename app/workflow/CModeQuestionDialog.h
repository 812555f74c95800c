// The frame the mode pages' two questions share: the product's name as the
// title, the system icon beside the question, a place for the choices and
// an OK button that calls slotSetFileSystem.
#pragma once

#include "CPopupDialog.h"

class QVBoxLayout;

class CModeQuestionDialog : public CPopupDialog {
    Q_OBJECT
public:
    CModeQuestionDialog(QWidget* parent, const QString& question);

public slots:
    // Ends the run with the answer of the chosen button.
    virtual void slotSetFileSystem(bool checked) = 0;

protected:
    // Where the choices go, between the question and the OK button.
    QVBoxLayout* m_choiceLayout = nullptr;
};
