/*
 * Sets, reads and removes process environment variables through setenv, getenv and unsetenv.
 * Setting and deleting run inside Guarded, so a raised error becomes a false return with the
 * thread's record filled, while a successful call clears that record.
 */
#include "TarskBased/TarskEnvironment.h"

#include <cerrno>
#include <cstdlib>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace TarskBased {

bool set_environment_variable(const std::string& name, const std::string& value)
{
    return Guarded(TARSK_HERE, false, [&] {
        if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
            TARSK_THROW(kErrGeneral, WithSystemError("set_environment_variable error", errno).c_str());
        }
        GetTarskException()->Clear();
        return true;
    });
}

bool get_environment_variable(const std::string& name, std::string& value)
{
    const char* found = std::getenv(name.c_str());
    // An unset variable raises 10021005 straight to the caller, with the text for ENOENT appended.
    if (!found) {
        TARSK_THROW(kErrNotFound, WithSystemError("get_environment_variable error, name = " + name, ENOENT).c_str());
    }
    value = found;
    return true;
}

bool delete_environment_variable(const std::string& name)
{
    return Guarded(TARSK_HERE, false, [&] {
        ::unsetenv(name.c_str());
        GetTarskException()->Clear();
        return true;
    });
}

}  // namespace TarskBased
