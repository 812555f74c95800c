// What a start as root takes of its arguments: the launcher's and the
// relaunch's forms and a marker typed by hand; Qt's own options and anything
// else refuse the start, and Qt is given the program's name alone.
#include "RootArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int Refused(std::vector<const char*> args)
{
    args.insert(args.begin(), "/usr/bin/tolvarecmac");
    return RefusedAsRoot(static_cast<int>(args.size()), args.data());
}

TEST(RootArguments, OnlyTheMarkerFormsAreTaken)
{
    struct Row {
        const char* why;
        std::vector<const char*> args;  // after the program's own name
        int refused;
    };
    const Row rows[] = {
        {"nothing", {}, 0},
        {"the launcher's and the relaunch's form", {"/opt/tolvarec/tolvarecmac", "AuthorInit"}, 0},
        {"a marker by hand", {"DebugNomal"}, 0},
        {"the relaunch tested", {"AuthorInit TestAuthor"}, 0},
        {"a path then DebugNomal", {"/opt/x", "DebugNomal"}, 0},
        {"Qt's plugin folder", {"-platformpluginpath", "/home/u/p"}, 1},
        {"Qt's options before the marker", {"-platformpluginpath", "/home/u/p", "AuthorInit"}, 1},
        {"Qt's style sheet after the markers", {"/opt/x", "AuthorInit", "-stylesheet", "/home/u/s.qss"}, 3},
        {"a marker inside an option is a marker: Qt never sees it", {"-stylesheet=/home/u/AuthorInit.qss"}, 0},
        {"a marker, then another argument: that one is named", {"AuthorInit", "-platform"}, 2},
        {"a marker, then two more", {"DebugNomal", "-x", "-y"}, 2},
        {"a path alone", {"/opt/x"}, 1},
        {"a path, then no marker", {"/opt/x", "-style"}, 2},
        {"a relative path before the marker", {"tolvarecmac", "AuthorInit"}, 1},
        {"an empty argument", {""}, 1},
        {"a display option", {"-display", ":1"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(Refused(row.args), row.refused);
    }
}

TEST(RootArguments, QtGetsTheProgramsNameAlone)
{
    EXPECT_EQ(RootQtArguments(), std::vector<std::string>{"tolvarecmac"});
}

}  // namespace
