// The three C entry points of libQuillon.
#include <cstdlib>
#include <mutex>

#include "CQuillon.h"

using quillon::CQuillon;

namespace {

// Runs from the atexit queue; Instance may answer null there, and then nothing is freed.
void ReleaseAtExit()
{
    CQuillon* quillon = CQuillon::Instance();
    if (quillon != nullptr) quillon->Free();
}

// Registered after the telemetry library was loaded, so the client is
// released at exit before that library tears its own state down.
void ReleaseBeforeTheLibraryEnds()
{
    // call_once makes repeated InitQuillon calls register the handler only once, so Free is not
    // queued twice at exit.
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(&ReleaseAtExit); });
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void InitQuillon(const char* logFolder, const char* applicationId,
                                                        const char* applicationKey, const char* host, int port,
                                                        bool https, const char* urlVersion, int midVersion,
                                                        bool sandbox, const char* libraryName, const char* sensorHost,
                                                        int sensorPort, const char* sensorPath, bool enable)
{
    // No exception may cross this C entry point: any throw returns silently, and a throw before
    // the last step also skips the exit registration.
    try {
        CQuillon* quillon = CQuillon::Instance();
        // Without an instance, nothing is configured and no exit handler is registered.
        if (quillon == nullptr) return;
        quillon::tagQuillonInit init;
        init.logFolder = logFolder;
        init.applicationId = applicationId;
        init.applicationKey = applicationKey;
        init.host = host;
        init.sensorHost = sensorHost;
        init.port = port;
        init.sensorPort = sensorPort;
        init.sensorPath = sensorPath;
        init.https = https;
        init.urlVersion = urlVersion;
        init.midVersion = midVersion;
        init.sandbox = sandbox;
        init.libraryName = libraryName;
        init.enable = enable;
        quillon->Init(init);
        ReleaseBeforeTheLibraryEnds();
    } catch (...) {
    }
}

__attribute__((visibility("default"))) IQuillon* GetQuillon()
{
    // An exception while getting the instance becomes a null answer.
    try {
        return CQuillon::Instance();
    } catch (...) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) void ReleaseQuillon()
{
    // Frees the instance now, swallowing exceptions as the other entry points do.
    try {
        CQuillon* quillon = CQuillon::Instance();
        if (quillon != nullptr) quillon->Free();
    } catch (...) {
    }
}
}
