// The name-repair dialog: the offer, then the progress of the engine's
// renaming task over one result tree. exec() ends with 1 when the renaming
// finished, 0 when the user left before.
#pragma once

#include "CPopupDialog.h"

class CRenameConfirmWidget;
class CRenameTaskWidget;
class QTreeItemModelEx;

class CFileRenameDialog : public CPopupDialog {
    Q_OBJECT
public:
    // startAtOnce skips the offer: Initialize starts the renaming.
    CFileRenameDialog(QWidget* parent, bool startAtOnce);

    // The tree is not owned and must outlive the dialog.
    void Initialize(QTreeItemModelEx* tree);

    CRenameConfirmWidget* ConfirmStage() const { return m_confirmWidget; }
    CRenameTaskWidget* TaskStage() const { return m_taskWidget; }

public slots:
    void slotRenameConfirmReturn(int code);
    void slotRenameTaskReturn(bool finished);
    void slotCloseBtnClicked(bool checked) override;

private:
    void StartRenaming();
    void CloseWithOutcome();

    CRenameTaskWidget* m_taskWidget;
    CRenameConfirmWidget* m_confirmWidget;
    const bool m_startAtOnce;
    QTreeItemModelEx* m_tree = nullptr;
};
