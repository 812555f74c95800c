/*
 * Relaunches the program at path with administrator rights through the authorization elevator,
 * passing the path and the "AuthorInit" marker as its arguments. Any result other than Started,
 * and any exception, is reported to the logger and to standard error. The function returns 0 in
 * every case and lets no exception escape.
 */
#include "productadaptermac/DRRootAuthor.h"

#include <cstdio>
#include <string>

#include "authorization/Elevator.h"
#include "vessgrid/vessgrid.h"

namespace {

constexpr const char* kAuthorMarker = "AuthorInit";

void LogRelaunchFailure(const std::string& why)
{
    const std::string line = "administrator relaunch failed: " + why;
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
    // The relaunching process has opened no log file yet: the user sees this
    // line or nothing.
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

extern "C" int GetRootAuthorWithOld(const char* path)
{
    try {
        if (!path) {
            LogRelaunchFailure("no program path");
            return 0;
        }
        std::string error;
        const authorization::CElevator elevator;
        if (elevator.RunWithDisplay(path, {path, kAuthorMarker}, &error) != authorization::eElevateResult::Started)
            LogRelaunchFailure(error);
    } catch (const std::exception& e) {
        LogRelaunchFailure(e.what());
    }
    return 0;
}
