// Creating the application's own folders (log, tmp).
#pragma once

#include <optional>
#include <string>

#include "Core/InvokingUser.h"

// Creates the folder and every missing parent, mode 0777 before the umask.
// Each folder this call creates is handed to owner when there is one, so a
// program run as root leaves no root-owned folders to its user. True when a
// folder exists at path afterwards.
bool MakeAppFolder(const std::string& path, const std::optional<BaseCore::tagInvokingUser>& owner);
