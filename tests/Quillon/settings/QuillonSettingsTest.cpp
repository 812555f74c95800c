// The log server's keys and console host come from its settings file, and
// only from one that nobody but root or the running user could have written.
#include "QuillonSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "TestFolder.h"
#include "TrustPlacement.h"
#include "TrustedPlace.h"

namespace {

// No console host key appears here, so a trusted read still leaves consoleHost empty.
constexpr char kSettings[] =
    "[keys]\n"
    "server_public_key=MIIBIjAN+/Base64==\n"
    "client_private_key=MIJJxFUL+/Emvq82=\n"
    "application_id=40817\n"
    "application_key=C0FFEE\n";

// True when every field is empty, which is how the tests recognise a file that was refused or
// absent.
bool IsEmpty(const quillon::tagQuillonSettings& settings)
{
    return settings.serverPublicKey.empty() && settings.clientPrivateKey.empty() && settings.consoleHost.empty() &&
           settings.applicationId.empty() && settings.applicationKey.empty();
}

// The reader walks from "/" as the program does.
class QuillonSettingsTest : public CTrustedPlaceTest {};

TEST_F(QuillonSettingsTest, ReadsTheKeysSectionAndLeavesTheRestUnconfigured)
{
    CTestFolder folder(Place());
    const std::string path = folder.Write("quillon.ini", kSettings);
    // Mode 0600 sets the file permissions so the file passes the trust check regardless of the
    // mode Write created it with.
    chmod(path.c_str(), 0600);
    const quillon::tagQuillonSettings settings = quillon::ReadQuillonSettings(path);
    EXPECT_EQ(settings.serverPublicKey, "MIIBIjAN+/Base64==");
    EXPECT_EQ(settings.clientPrivateKey, "MIJJxFUL+/Emvq82=");
    EXPECT_EQ(settings.consoleHost, "") << "no console host configured";
    EXPECT_EQ(settings.applicationId, "40817");
    EXPECT_EQ(settings.applicationKey, "C0FFEE");

    // An absent file yields all-empty settings rather than an error.
    EXPECT_TRUE(IsEmpty(quillon::ReadQuillonSettings(folder.File("absent.ini"))));
}

// The file holds the keys and the console host the crash reports point to:
// whoever could write it could steer them.
TEST_F(QuillonSettingsTest, TrustTheFileOnlyWhenNobodyElseCouldHaveWrittenIt)
{
    // The placement holds the file mode, the folder mode and two ownership flags, as the table
    // shows; link exposes the file through a symbolic link, and read is the expected outcome.
    struct Case {
        const char* why;
        tagPlacement placement;
        bool link;
        bool read;
    };
    const Case cases[] = {
        {"private file in a private folder", {0600, 0755, false, false}, false, true},
        {"readable by all", {0644, 0755, false, false}, false, true},
        {"writable by the group", {0660, 0755, false, false}, false, false},
        {"writable by others", {0606, 0755, false, false}, false, false},
        {"in a folder others may write", {0600, 0777, false, false}, false, false},
        {"in a sticky folder others may write", {0600, 01777, false, false}, false, false},
        {"a link to a trusted file", {0600, 0755, false, false}, true, false},
        {"owned by another user", {0600, 0755, true, false}, false, false},
        {"in a folder of another user", {0600, 0755, false, true}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Placements that cannot be arranged in this run are skipped, not failed.
        if (!c.placement.Possible()) continue;
        CTestFolder folder(Place());
        folder.MakeFolder("app");
        // The file is written under another name and given its placement first, then renamed or
        // linked to the name the reader opens.
        const std::string real = folder.Write("app/real.ini", kSettings);
        ASSERT_TRUE(c.placement.ApplyTo(real));
        const std::string path = folder.File("app/quillon.ini");
        if (c.link) {
            // The link's target is a trusted file in a trusted folder, so only the link itself
            // causes the refusal.
            ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(rename(real.c_str(), path.c_str()), 0);
        }
        const quillon::tagQuillonSettings settings = quillon::ReadQuillonSettings(path);
        // Any non-empty field counts as read, so the comparison is against read for every case.
        EXPECT_EQ(!IsEmpty(settings), c.read);
    }
}

}  // namespace
