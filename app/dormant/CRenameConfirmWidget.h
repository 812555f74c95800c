// The offer of the name-repair dialog: a hint, a title and a text, with
// "直接查看" (view directly) and "修复名称" (repair names).
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class CRenameConfirmWidget : public QWidget {
    Q_OBJECT
public:
    // The two strings are not used: the texts come from the remote switch.
    CRenameConfirmWidget(QWidget* parent, const QString& unusedTitle, const QString& unusedContent);

    QString TitleText() const;
    QString ContentText() const;

    // Codes of signalRenameConfirmReturn: repair names, or view directly.
    enum eRenameConfirmReturn : int { kRenameConfirmRepair = 1, kRenameConfirmView = 2 };

signals:
    void signalRenameConfirmReturn(int code);

public slots:
    void slotRenameBtnClicked(bool checked);
    void slotCancleBtnClicked(bool checked);

private:
    QLabel* m_hintIconLabel;
    QLabel* m_titleLabel;
    QLabel* m_contentLabel;
    QPushButton* m_renameButton;
    QPushButton* m_cancelButton;
};
