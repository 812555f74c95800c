// Environment variables of the process.
#pragma once

#include <string>

namespace TarskBased {

// Sets or overwrites; clears the record. Guarded: false on failure.
bool set_environment_variable(const std::string& name, const std::string& value);
// Not guarded: an unset variable raises 10021005 to the caller.
bool get_environment_variable(const std::string& name, std::string& value);
// Clears the record. Guarded: false on failure.
bool delete_environment_variable(const std::string& name);

}  // namespace TarskBased
