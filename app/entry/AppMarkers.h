// The marker arguments that tell the program whether it already runs with
// administrator rights: "AuthorInit" (started elevated, by the launcher or by
// the relaunch), "TestAuthor" (relaunch all the same) and "DebugNomal" (never
// relaunch; run with the rights there are). Markers are case-sensitive
// substrings of one argument.
#pragma once

struct tagAppMarkers {
    bool authorInit = false;
    bool testAuthor = false;
    bool debugNomal = false;
};

// Reads the markers from the arguments the application object left (as
// root, the arguments given: Qt gets none of them). The
// first argument is examined; when it lacks "AuthorInit", the second one is
// examined instead (the elevated start's form is: program, path, "AuthorInit").
// "TestAuthor" and "DebugNomal" are looked for only in the examined argument.
tagAppMarkers ScanMarkers(int argc, const char* const* argv);

// Relaunch unless already administrator (the effective user is root: no
// elevator is needed, and none may be available), started elevated (and not
// told to test the relaunch), or told to run with the rights there are.
bool NeedsRelaunch(const tagAppMarkers& markers, bool administrator);
