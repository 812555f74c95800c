// The folder chooser starts in the home of the user the program works for
// and, as root, offers nothing that changes the file system.
#include "FolderChooser.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <QString>

#include "FolderChooserProbe.h"
#include "ScopedEnv.h"
#include "TestFolder.h"

namespace {

TEST(FolderChooser, StartsInTheHomeOfTheUserWeWorkFor)
{
    CTestFolder home;
    CScopedEnv env;
    // Each expected home below is home.Path(), so this call must come before the first
    // UserHomeFolder check.
    WorkForOurselves(env, home.Path());
    EXPECT_EQ(UserHomeFolder(), QString::fromStdString(home.Path())) << "our own home";
    // Only a process with effective uid 0 looks for an invoking user; setting SUDO_UID to nobody's
    // uid must then switch the answer from our home to nobody's passwd directory.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        env.Set("SUDO_UID", std::to_string(nobody->pw_uid).c_str());
        EXPECT_EQ(UserHomeFolder(), QString::fromUtf8(nobody->pw_dir)) << "the invoking user's home";
    }
}

TEST(FolderChooser, OpensThereReadOnlyAsRoot)
{
    CTestFolder home;
    CTestFolder other;
    CScopedEnv env;
    WorkForOurselves(env, home.Path());
    struct Case {
        const char* why;
        QString start;
        std::string shown;
    };
    const Case kCases[] = {
        {"no start folder: the home", QString(), home.Path()},
        {"a start folder given", QString::fromStdString(other.Path()), other.Path()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagChooserSeen seen;
        // The next chooser is cancelled and what it showed is recorded into seen, so ChooseFolder
        // returns an empty QString instead of waiting for a user.
        CancelNextChooser(seen);
        EXPECT_EQ(ChooseFolder(nullptr, QStringLiteral("caption"), c.start), QString()) << "cancelled";
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.folder.toStdString(), c.shown);
        // The chooser is read-only exactly when the test runs as root, which is the file's rule
        // that root is offered nothing that changes the file system.
        EXPECT_EQ(seen.readOnly, geteuid() == 0);
    }
}

}  // namespace
