/*
 * Reads the elevation markers from the command line and decides from them whether the program must
 * restart itself with administrator rights.
 */
#include "AppMarkers.h"

#include <cstring>

namespace {

bool Holds(const char* argument, const char* marker)
{
    return argument != nullptr && std::strstr(argument, marker) != nullptr;
}

}  // namespace

tagAppMarkers ScanMarkers(int argc, const char* const* argv)
{
    tagAppMarkers markers;
    if (argc < 2 || argv == nullptr) return markers;
    const char* examined = argv[1];
    markers.authorInit = Holds(examined, "AuthorInit");
    // The second argument is examined only when the first lacks AuthorInit, and it then also
    // supplies the other two markers.
    if (!markers.authorInit && argc > 2 && argv[2] != nullptr) {
        examined = argv[2];
        markers.authorInit = Holds(examined, "AuthorInit");
    }
    markers.testAuthor = Holds(examined, "TestAuthor");
    markers.debugNomal = Holds(examined, "DebugNomal");
    return markers;
}

bool NeedsRelaunch(const tagAppMarkers& markers, bool administrator)
{
    // Root, or a DebugNomal marker, never relaunches.
    return !administrator && (!markers.authorInit || markers.testAuthor) && !markers.debugNomal;
}
