#include "RootArguments.h"

#include <cstring>

namespace {

constexpr const char* kProgramName = "tolvarecmac";
constexpr const char* kMarkers[] = {"AuthorInit", "TestAuthor", "DebugNomal"};
// The marker's place when a path comes first; nothing comes after it.
constexpr int kMarkerPlace = 2;

bool HoldsMarker(const char* argument)
{
    for (const char* marker : kMarkers) {
        if (std::strstr(argument, marker) != nullptr) return true;
    }
    return false;
}

// The installed path or the program's own, both absolute: never an option.
bool IsPath(const char* argument) { return argument[0] == '/' && !HoldsMarker(argument); }

}  // namespace

int RefusedAsRoot(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr || i > kMarkerPlace) return i;
        // The first argument is the path when another follows it; a marker
        // there takes nothing after it, so the one after is refused.
        if (i == 1 && i + 1 < argc) {
            if (IsPath(argument)) continue;
            return HoldsMarker(argument) ? i + 1 : i;
        }
        if (!HoldsMarker(argument)) return i;
    }
    return 0;
}

std::vector<std::string> RootQtArguments() { return {kProgramName}; }
