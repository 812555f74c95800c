/*
 * Default parameter access and the interface lookup shared by engine objects. Each body runs
 * inside TarskBased::Guarded, which turns a thrown error into the given default (0 or null), so a
 * failed call reaches the caller as that default plus a recorded error. FindInterface tries the
 * two common names first and then the object's own entries in order; the first match wins, so an
 * own entry repeating a common name is never reached.
 */
#include "DataRecoveryCommon/IDRUnknown.h"

#include <cstdio>
#include <cstring>

#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// Raises the "not found" error of a name lookup; the text is cut to fit
// the 1024-byte message buffer.
[[noreturn]] void ThrowNameNotFound(const char* format, const char* name)
{
    // A null name is raised as a bad pointer before the format runs, so %s never receives null.
    if (!name) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
    char message[1024];
    std::snprintf(message, sizeof(message), format, name);
    TARSK_THROW(TarskBased::kErrGeneral, message);
}

}  // namespace

int IDRUnknown::WriteParameter(const char* name, const void*, int)
{
    // The lambda never returns; its int type only matches the default Guarded answers with.
    return TarskBased::Guarded(TARSK_HERE, 0,
                               [&]() -> int { ThrowNameNotFound("write parameter name=\"%s\" not found", name); });
}

void* IDRUnknown::ReadParameter(const char* name, int*)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<void*>(nullptr),
                               [&]() -> void* { ThrowNameNotFound("read parameter name=\"%s\" not found", name); });
}

void* FindInterface(const char* name, IDRReference* reference, IDRUnknown* main,
                    std::initializer_list<tagDRInterfaceEntry> own) noexcept
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<void*>(nullptr), [&]() -> void* {
        if (name) {
            if (std::strcmp(name, kIDRReferenceInterface) == 0) return reference;
            if (std::strcmp(name, kIDRUnknownInterface) == 0) return main;
            for (const tagDRInterfaceEntry& entry : own) {
                if (std::strcmp(name, entry.name) == 0) return entry.pointer;
            }
        }
        // Reached both for a null name and for one no entry matches.
        ThrowNameNotFound("get interface name=\"%s\" not found", name);
    });
}

}  // namespace NORV
