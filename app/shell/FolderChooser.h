// The folder chooser of the destination and custom-area pages. The program
// may run as root, and the chooser browses with the program's rights: as root
// it offers no New Folder, Rename or Delete (the missing folders of a
// destination are made with the user's own rights by the recovery), and it
// starts in the invoking user's home rather than in the program's folder.
#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

// The home of the user the program works for: the invoking user's from the
// user database when running as root for a user, else our own (as root,
// HOME is root's). The chooser starts there, and the desktop area lies there.
QString UserHomeFolder();

// Folders only; read-only when running as root.
QFileDialog::Options FolderChooserOptions();

// The chosen folder, or empty when cancelled; an empty start means the home.
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start);
