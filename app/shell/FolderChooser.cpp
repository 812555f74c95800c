/*
 * Finds the invoking user's home, falling back to Qt's own home path, and opens the directory
 * dialog there with its options narrowed when running as root.
 */
#include "FolderChooser.h"

#include <unistd.h>

#include <QDir>

#include <optional>

#include "Core/InvokingUser.h"
#include "Core/UserAccount.h"

QString UserHomeFolder()
{
    const std::optional<BaseCore::tagInvokingUser> user = BaseCore::InvokingUser();
    const std::optional<BaseCore::tagUserAccount> account = user ? BaseCore::FindUserAccount(user->uid) : std::nullopt;
    return account ? QString::fromStdString(account->home) : QDir::homePath();
}

QFileDialog::Options FolderChooserOptions()
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    // Tests the effective user id, so a process that gained root by set-user-id also gets a
    // read-only dialog.
    if (geteuid() == 0) options |= QFileDialog::ReadOnly;
    return options;
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start.isEmpty() ? UserHomeFolder() : start,
                                             FolderChooserOptions());
}
