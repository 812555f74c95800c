// Which arguments make the program relaunch itself with administrator rights.
#include "AppMarkers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// From the rows: the first argument is examined, and the second only when the first lacks
// AuthorInit; TestAuthor and DebugNomal count only in the examined argument, and every marker
// matches as a case-sensitive substring.
TEST(AppMarkers, OneRowPerArgumentForm)
{
    struct Row {
        const char* why;
        std::vector<const char*> args;  // after the program's own name
        bool authorInit;
        bool testAuthor;
        bool debugNomal;
        // Expected NeedsRelaunch for a non-root user: true with neither AuthorInit nor DebugNomal,
        // or with AuthorInit and TestAuthor together, and false whenever DebugNomal is set.
        bool relaunch;
    };
    // clang-format off
    const Row rows[] = {
        {"no arguments", {}, false, false, false, true},
        {"the marker alone", {"AuthorInit"}, true, false, false, false},
        {"launcher and relaunch form: path, marker", {"/opt/tolvarec/tolvarecmac", "AuthorInit"}, true, false, false,
         false},
        {"marker first: the second argument is not looked at", {"AuthorInit", "DebugNomal"}, true, false, false, false},
        {"no marker, then DebugNomal: runs with the rights it has", {"/opt/x", "DebugNomal"}, false, false, true,
         false},
        {"DebugNomal alone", {"DebugNomal"}, false, false, true, false},
        {"AuthorInit then TestAuthor in one argument", {"AuthorInit TestAuthor"}, true, true, false, true},
        {"marker inside other characters", {"--xAuthorInit=1"}, true, false, false, false},
        {"shorter than a marker", {"Author"}, false, false, false, true},
        {"TestAuthor only looked for in the examined argument", {"TestAuthor", "AuthorInit"}, true, false, false,
         false},
        {"markers are case-sensitive", {"authorinit"}, false, false, false, true},
        {"a third argument is never examined", {"/opt/x", "/opt/y", "AuthorInit"}, false, false, false, true},
        {"TestAuthor beside the marker in the second argument", {"/opt/x", "AuthorInit+TestAuthor"}, true, true,
         false, true},
        {"DebugNomal wins over TestAuthor", {"TestAuthor DebugNomal"}, false, true, true, false},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<const char*> argv{"tolvarecmac"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        // argc excludes the trailing null pushed next, as a real argv ends with argv[argc] set to
        // null.
        const int argc = static_cast<int>(argv.size());
        argv.push_back(nullptr);
        const tagAppMarkers markers = ScanMarkers(argc, argv.data());
        EXPECT_EQ(markers.authorInit, row.authorInit);
        EXPECT_EQ(markers.testAuthor, row.testAuthor);
        EXPECT_EQ(markers.debugNomal, row.debugNomal);
        EXPECT_EQ(NeedsRelaunch(markers, false), row.relaunch);
        // Running as root never asks for a relaunch, whatever the markers say.
        EXPECT_FALSE(NeedsRelaunch(markers, true)) << "root needs no elevator";
    }
}

TEST(AppMarkers, AMissingSecondArgumentIsNotRead)
{
    // An argc of 3 covers a null slot where the second argument would be, so the scan must treat
    // it as absent rather than read it.
    const char* argv[] = {"tolvarecmac", "x", nullptr, nullptr};
    const tagAppMarkers markers = ScanMarkers(3, argv);
    EXPECT_FALSE(markers.authorInit);
    EXPECT_TRUE(NeedsRelaunch(markers, false));
}

}  // namespace
