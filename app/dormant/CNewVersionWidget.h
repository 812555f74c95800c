// The update dialog's page for a newer version: its release notes, "update
// now" and "later" (or "close the software" when the update is forced). This
// build has no download component, so "update now" and "retry" end on the
// failure row; nothing is downloaded or run.
#pragma once

#include <QWidget>

#include "UpdateInformation.h"

class CPopupDialog;
class QLabel;
class QPushButton;
class QTextEdit;

class CNewVersionWidget : public QWidget {
    Q_OBJECT
public:
    // dialog: the update dialog the page sits in, for its title and close button.
    explicit CNewVersionWidget(CPopupDialog* dialog);

    // Shows the stored newest release and whether it is forced.
    void Initialize();

    // One paragraph for the version, one per non-empty line of the
    // description, and a closing one; the server's texts are escaped.
    static QString NotesHtml(const UpdateInformation& release);

signals:
    void signalCloseUpdate();
    void signalCloseSoftware();

public slots:
    void slotUpdateBtnClicked(bool checked);
    void slotCloseBtnClicked(bool checked);
    void slotRetryBtnClicked(bool checked);

private:
    void StartDownload();

    CPopupDialog* m_dialog;
    QLabel* m_tipLabel = nullptr;
    QTextEdit* m_notesEdit = nullptr;
    QWidget* m_buttonRow = nullptr;
    QPushButton* m_updateBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QWidget* m_failureRow = nullptr;
    QLabel* m_failureLabel = nullptr;
    QPushButton* m_retryBtn = nullptr;
};
