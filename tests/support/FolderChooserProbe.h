// Looks at the folder chooser a test is about to open: the folder it starts
// in and whether it offers changes (New Folder, Rename, Delete); the chooser
// is then cancelled. Or answers it with a folder.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>

#include <string>

#include "ModalDialog.h"
#include "ScopedEnv.h"

struct tagChooserSeen {
    bool shown = false;
    QString folder;
    bool readOnly = false;
};

// The program works for whoever runs it (no invoking user), whose home is `home`.
inline void WorkForOurselves(CScopedEnv& env, const std::string& home)
{
    env.Set("HOME", home.c_str());
    env.Set("PKEXEC_UID", nullptr);
    env.Set("SUDO_UID", nullptr);
}

inline void CancelNextChooser(tagChooserSeen& seen)
{
    OnModalDialog([&seen](QDialog* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        seen = {true, chooser->directory().absolutePath(), chooser->testOption(QFileDialog::ReadOnly)};
        chooser->reject();
    });
}

// Answers the next chooser with `folder`, typed whole into its name field: a
// folder picked in its list is read by the chooser's own thread, which on a
// loaded machine may not have got to it when the chooser is accepted.
inline void ChooseFolderInNextChooser(const QString& folder)
{
    OnModalDialog([folder](QDialog* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(folder);
        static_cast<QDialog*>(chooser)->accept();
    });
}
